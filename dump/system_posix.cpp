// plim-dump's system on POSIX: the file's descriptor, read from its current
// position (a pipe or a terminal has no other), and the standard streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dump/system.h"
#include "listing/descriptor.h"
#include "listing/file.h"
#include "listing/read.h"
#include "listing/write.h"

int main(int argc, char** argv) {
    return dump::plim_dump(argc, argv);
}

namespace dump {

struct InputFile::Handle {
    listing::Descriptor file;
};

InputFile::InputFile() : handle_(std::make_unique<Handle>()) {}
InputFile::~InputFile() = default;

int InputFile::open(const std::string& path) {
    handle_->file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!handle_->file.valid()) {
        return errno;
    }
    struct stat info {};
    if (::fstat(handle_->file.get(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? listing::errors::is_directory : 0;
}

std::int64_t InputFile::read(unsigned char* buffer, std::size_t size, int& error) {
    const ssize_t count = listing::read_up_to(handle_->file.get(), buffer, size);
    if (count < 0) {
        error = errno;
    }
    return count;
}

int write_output(const char* data, std::size_t size) {
    return listing::write_all(STDOUT_FILENO, data, size).error;
}

int close_output() {
    return ::close(STDOUT_FILENO) == 0 ? 0 : errno;
}

std::string listed_path(const std::string& path) {
    return path;
}

void say(const std::string& message) {
    std::fputs(message.c_str(), stderr);
}

}  // namespace dump
