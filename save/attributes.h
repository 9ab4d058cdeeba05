// What belongs to a file beside its content: its extended attributes, the
// access control list among them.
#pragma once

#include <string>

namespace save {

// Gives the file open as `to` the extended attributes of the file at `from`
// (a path's bytes): the user's own (user.*) and the access control list
// (system.posix_acl_access) must come along; those that only the system or
// a privilege may set (security.*, trusted.*) come where they may. Returns
// 0, or the system's error number.
int copy_attributes(const std::string& from, int to);

}  // namespace save
