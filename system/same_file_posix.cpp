// Whether two paths name one file, on POSIX systems.
#include <sys/stat.h>

#include "system/same_file.h"

namespace sys {

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace sys
