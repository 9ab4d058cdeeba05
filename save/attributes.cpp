#include "save/attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace save {
namespace {

// Whether a file must keep the attribute `name` for the save to go on.
bool must_keep(std::string_view name) {
    return name.starts_with("user.") || name == "system.posix_acl_access";
}

// The value of the attribute `name` of the file at `path`; false with errno
// set when it cannot be read.
bool read_attribute(const std::string& path, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;  // ERANGE: it grew meanwhile, so again
        }
    }
}

}  // namespace

int copy_attributes(const std::string& from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
        if (size <= 0) {
            // None, or a file system without them.
            return size == 0 || errno == ENOTSUP ? 0 : errno;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
    std::vector<char> value;
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.data() + start;
        const std::string_view view(name);
        start += view.size() + 1;
        if (!read_attribute(from, name, value) ||
            ::fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            if (must_keep(view) && errno != ENODATA) {  // ENODATA: removed meanwhile
                return errno;
            }
        }
    }
    return 0;
}

}  // namespace save
