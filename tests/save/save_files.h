// Contents and files for the tests of the save routine.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "save/save_file.h"

// Hands `content` over in pieces of `piece` bytes.
inline save::ProduceBytes bytes_of(std::string content, std::size_t piece = 64 * 1024) {
    return [content = std::move(content), piece](const save::WriteBytes& write) {
        for (std::size_t start = 0; start < content.size(); start += piece) {
            if (!write(std::string_view(content).substr(start, piece))) {
                return true;
            }
        }
        return true;
    };
}

// A text of `size` bytes in lines ended by CR LF, as a listing is.
inline std::string listing_of(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += std::string(78, static_cast<char>('a' + line % 26)) + "\r\n";
    }
    text.resize(size);
    return text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "(unreadable)";
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Every name in `folder`, hidden ones too, in order.
inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline ino_t inode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A failure as a text to compare and show: its kind and the system's reason.
inline std::string describe(const std::optional<save::Failure>& failure) {
    if (!failure) {
        return "saved";
    }
    using Kind = save::Failure::Kind;
    const char* kind = "?";
    switch (failure->kind) {
        case Kind::system:
            kind = "system";
            break;
        case Kind::new_file:
            kind = "new file";
            break;
        case Kind::put_in_place:
            kind = "put in place";
            break;
        case Kind::produce:
            kind = "produce";
            break;
        case Kind::stalled:
            kind = "stalled";
            break;
        case Kind::no_reader:
            kind = "no reader";
            break;
        case Kind::changed_meanwhile:
            kind = "changed meanwhile";
            break;
        case Kind::in_place_refused:
            kind = "in place refused";
            break;
        case Kind::links_refused:
            kind = "links refused";
            break;
        case Kind::attributes:
            kind = "attributes";
            break;
        case Kind::no_copy:
            kind = "no copy";
            break;
        case Kind::name_taken:
            kind = "name taken";
            break;
    }
    return std::string(kind) + ": " + (failure->error ? std::strerror(failure->error) : "-");
}

inline std::string describe(save::Failure::Kind kind, int error) {
    return describe(save::Failure{kind, error});
}
