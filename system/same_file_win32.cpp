// Whether two paths name one file, on Windows.
#include <windows.h>

#include <cstring>
#include <optional>

#include "system/same_file.h"
#include "system/win32.h"

namespace sys {
namespace {

// What tells one file from every other: its volume's serial number and its
// ID on that volume.
struct Identity {
    ULONGLONG volume = 0;
    FILE_ID_128 id{};
};

std::optional<Identity> identity_of(const std::string& path) {
    // Opened for no access at all, through its links, a folder too, and
    // shared with every other use, so that nothing waits or is held up.
    HANDLE file = CreateFileW(win32::system_path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<Identity> identity;
    FILE_ID_INFO id_info{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id_info, sizeof id_info)) {
        // The 128-bit ID that ReFS needs.
        identity = Identity{id_info.VolumeSerialNumber, id_info.FileId};
    } else if (GetFileInformationByHandle(file, &info)) {
        // Where the 128-bit ID is not offered: the 64-bit one, as its low half.
        Identity older;
        older.volume = info.dwVolumeSerialNumber;
        const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        std::memcpy(older.id.Identifier, &index, sizeof index);
        identity = older;
    }
    CloseHandle(file);
    return identity;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    const auto first = identity_of(a);
    const auto second = identity_of(b);
    return first && second && first->volume == second->volume &&
           std::memcmp(first->id.Identifier, second->id.Identifier, sizeof first->id.Identifier) ==
               0;
}

}  // namespace sys
