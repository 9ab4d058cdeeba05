#include "dump/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "listing/write.h"

namespace dump {
namespace {

// The folder that holds `path`, with its "/": the new file goes there.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::optional<Output> Output::beside(const std::string& path, std::string& error) {
    Output output;
    output.path_ = path;
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe is written to as it is, never replaced.
        output.file_.reset(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!output.file_.valid()) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        return output;
    }
    // A name of its own in the same folder, so that the rename stays on the
    // same file system; the mode the file has, or that a new one would get.
    std::string temp = folder_of(path) + ".plim-dump-XXXXXX";
    output.file_.reset(::mkostemp(temp.data(), O_CLOEXEC));
    if (!output.file_.valid()) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    output.temp_path_ = temp;
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(output.file_.get(), mode) != 0) {
        error = std::strerror(errno);
        return std::nullopt;  // the destructor removes the new file
    }
    return output;
}

Output::Output(Output&& other) noexcept
    : file_(std::move(other.file_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      path_(std::move(other.path_)) {}

Output::~Output() {
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
    }
}

int Output::fd() const {
    return file_.valid() ? file_.get() : STDOUT_FILENO;
}

int Output::write(const void* data, std::size_t size) {
    const listing::WriteResult written = listing::write_all(fd(), data, size);
    return written.ok() ? 0 : written.error;
}

int Output::finish() {
    if (!file_.valid()) {
        // A deferred write error shows here, as NFS reports them.
        return ::close(STDOUT_FILENO) != 0 ? errno : 0;
    }
    if (!temp_path_.empty() && ::fsync(file_.get()) != 0) {
        return errno;
    }
    if (const int error = file_.close(); error != 0) {
        return error;
    }
    if (!temp_path_.empty()) {
        if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
            return errno;
        }
        temp_path_.clear();
    }
    return 0;
}

}  // namespace dump
