// The system's numbers for the errors that the tests expect, as POSIX and
// Windows number them.
#pragma once

#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

namespace system_errors {

#ifdef _WIN32
inline constexpr int no_such_file = ERROR_FILE_NOT_FOUND;
inline constexpr int no_such_folder = ERROR_PATH_NOT_FOUND;  // a folder on the way is missing
#else
inline constexpr int no_such_file = ENOENT;
inline constexpr int no_such_folder = ENOENT;
#endif

}  // namespace system_errors
