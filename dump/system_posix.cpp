// plim-dump's system on POSIX: descriptors, read from their current
// position as a pipe or a terminal needs (system/stream.h, system/read.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "dump/system.h"
#include "system/read.h"
#include "system/standard_descriptors.h"
#include "system/stream.h"
#include "system/write.h"

int main(int argc, char** argv) {
    // Before any file is opened: with standard error closed, the output
    // file would take its number and get the warnings.
    sys::hold_closed_standard_descriptors();
    return dump::plim_dump(argc, argv);
}

namespace dump {

struct Input::Handle {
    sys::Descriptor file;  // the file opened, if any
    int fd = STDIN_FILENO;
};

Input::Input() : handle_(std::make_unique<Handle>()) {}
Input::~Input() = default;

int Input::open(const std::string& path) {
    handle_->file = sys::open_to_read(path.c_str());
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
    const std::optional<sys::FileKind> file = sys::file_kind(handle_->fd);
    if (!file) {
        return errno;
    }
    kind.directory = file->directory;
    kind.seekable = file->seekable;
    return 0;
}

bool Input::is_standard_output() const {
    const std::optional<sys::FileKind> in = sys::file_kind(handle_->fd);
    const std::optional<sys::FileKind> out = sys::file_kind(STDOUT_FILENO);
    return in && out && out->regular && sys::same_file(*in, *out);
}

std::int64_t Input::read(unsigned char* buffer, std::size_t size, int& error) {
    const ssize_t count = sys::read_up_to(handle_->fd, buffer, size);
    if (count < 0) {
        error = errno;
    }
    return count;
}

std::int64_t Input::skip(std::uint64_t count, bool seekable, unsigned char* scratch,
                         std::size_t scratch_size, int& error) {
    const std::int64_t skipped =
        sys::skip_up_to(handle_->fd, count, seekable, scratch, scratch_size);
    if (skipped < 0) {
        error = errno;
    }
    return skipped;
}

bool standard_input_is_terminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

int write_standard_output(std::string_view bytes) {
    return sys::write_all(STDOUT_FILENO, bytes.data(), bytes.size()).error;
}

int close_standard_output() {
    return ::close(STDOUT_FILENO) == 0 ? 0 : errno;
}

sys::CharacterSet text_character_set(const Options&) {
    return sys::CharacterSet::locale;
}

void show_standard_output_as_characters() {}

std::string listed_path(const std::string& path, sys::CharacterSet) {
    return path;
}

void write_standard_error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

void write_standard_output_text(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

}  // namespace dump
