// plim-dump's system on POSIX: descriptors, read from their current
// position as a pipe or a terminal needs (listing/stream.h, listing/read.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "dump/system.h"
#include "listing/read.h"
#include "listing/stream.h"
#include "listing/write.h"

int main(int argc, char** argv) {
    return dump::plim_dump(argc, argv);
}

namespace dump {

struct Input::Handle {
    listing::Descriptor file;  // the file opened, if any
    int fd = STDIN_FILENO;
};

Input::Input() : handle_(std::make_unique<Handle>()) {}
Input::~Input() = default;

int Input::open(const std::string& path) {
    handle_->file = listing::open_to_read(path.c_str());
    if (!handle_->file.valid()) {
        return errno;
    }
    handle_->fd = handle_->file.get();
    return 0;
}

void Input::use_standard_input() {
    handle_->file.reset();
    handle_->fd = STDIN_FILENO;
}

int Input::kind(Kind& kind) const {
    const std::optional<listing::FileKind> file = listing::file_kind(handle_->fd);
    if (!file) {
        return errno;
    }
    kind.directory = file->directory;
    kind.seekable = file->seekable;
    return 0;
}

bool Input::is_standard_output() const {
    const std::optional<listing::FileKind> in = listing::file_kind(handle_->fd);
    const std::optional<listing::FileKind> out = listing::file_kind(STDOUT_FILENO);
    return in && out && out->regular && listing::same_file(*in, *out);
}

std::int64_t Input::read(unsigned char* buffer, std::size_t size, int& error) {
    const ssize_t count = listing::read_up_to(handle_->fd, buffer, size);
    if (count < 0) {
        error = errno;
    }
    return count;
}

std::int64_t Input::skip(std::uint64_t count, bool seekable, unsigned char* scratch,
                         std::size_t scratch_size, int& error) {
    const std::int64_t skipped =
        listing::skip_up_to(handle_->fd, count, seekable, scratch, scratch_size);
    if (skipped < 0) {
        error = errno;
    }
    return skipped;
}

int write_standard_output(std::string_view bytes) {
    return listing::write_all(STDOUT_FILENO, bytes.data(), bytes.size()).error;
}

int close_standard_output() {
    return ::close(STDOUT_FILENO) == 0 ? 0 : errno;
}

std::string listed_path(const std::string& path) {
    return path;
}

void write_standard_error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

}  // namespace dump
