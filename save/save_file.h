// Writing a saved file to disk, so that a failure loses nothing.
#pragma once

#if defined(__linux__)
#include <linux/magic.h>
#endif

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace save {

// Takes the next piece of the bytes to save; false once writing has failed.
using WriteBytes = std::function<bool(std::string_view bytes)>;
// Hands the bytes to save to `write`, in order and piece by piece, and stops
// as soon as `write` returns false. Returns false when it could not produce
// them all for a reason of its own, which it keeps. A save runs it once.
using ProduceBytes = std::function<bool(const WriteBytes& write)>;

// How long a save waits for a pipe or a device that takes no data.
inline constexpr std::chrono::milliseconds stall_timeout = std::chrono::seconds(5);

// The file systems on which a file may be rewritten in place, when its
// folder takes no new file: ext4, XFS and tmpfs overwrite a file's blocks
// where they are, so that once the space for the new content is reserved
// (fallocate), writing it cannot fail for lack of space and leave the file
// half old, half new. File systems that copy on write (btrfs, ZFS,
// bcachefs), compress, or keep the data elsewhere (network file systems,
// FUSE) write every change to new blocks, so that a reservation there
// promises nothing: on them such a save is refused (`in_place_refused`,
// `links_refused`).
#if defined(__linux__)
inline constexpr std::array<long, 3> in_place_file_systems = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,
                                                              TMPFS_MAGIC};
#endif

// Why a save failed.
struct Failure {
    enum class Kind {
        system,  // the system refused the file itself, or writing: `error` says why
        // The new file that is written beside the target could not be made
        // in its folder (`error` says why).
        new_file,
        // The new file, written, could not be put in the target's place
        // (`error` says why).
        put_in_place,
        produce,            // the producer could not give all the bytes
        stalled,            // a pipe or a device took no data for the whole wait
        no_reader,          // a pipe that no program reads (`error` is ENXIO)
        changed_meanwhile,  // the file became another kind of file during the save
        // The folder takes no new file (`error` says why) and the file system
        // is not one of `in_place_file_systems`.
        in_place_refused,
        // The file has other names (hard links), which a rewrite in place
        // would keep, and the file system is not one of
        // `in_place_file_systems`.
        links_refused,
        // The new file could not take the old one's extended attributes, its
        // access control list or its permissions (`error` says why).
        attributes,
        // Before a rewrite in place, no copy of the old content could be kept
        // (`error` says why), so the file was left as it was.
        no_copy,
        // The name, free when the save began (`Replace::never`), was taken
        // before the new file could have it; what has it was left alone.
        name_taken,
    };
    Failure(Kind kind_ = Kind::system, int error_ = 0) : kind(kind_), error(error_) {}

    Kind kind;
    int error;  // the system's error number, where there is one
    // Where the old content is, when a rewrite in place failed after it had
    // begun: a copy flushed to the disk. Empty when the file is as it was.
    std::string kept_copy;
};

// Whether a save may replace what has the name already.
enum class Replace {
    allowed,
    // Only a free name is written: a name that is taken, or that is taken
    // while the content is written (a file made meanwhile), ends the save
    // with `Failure::Kind::name_taken` and leaves what has it alone.
    never,
};

// What a save that succeeded has to tell.
struct Saved {
    // Copies of the file's old content that earlier rewrites in place left
    // (they were killed) and that may hold the only old content, which the
    // file now holds neither as it was before this save nor as this save
    // wrote it: kept, for the user to look at (see save/old_copies.h).
    std::vector<std::string> old_copies;
};

// Writes the bytes that `produce` gives as the whole content of the file at
// `path` (a path's bytes, without NUL). Returns why when the file could not
// be written.
//
// - A new file, or one that replaces an existing file, is written beside it
//   as a file that cannot outlive the save (save/beside.h), flushed to the
//   disk and only then renamed into place, so that a failure or a kill
//   leaves the old file as it was; the folder is flushed after the rename,
//   so that a crash cannot bring the old file back once the save has said
//   that it is done. The new file
//   keeps the old one's permissions, extended attributes and access control
//   list (and its owner, where that is allowed). A read-only file is not
//   replaced; a file with more than one name (hard links) is rewritten in
//   place, as below, so that every name gets the new content.
// - Through a symbolic link the file that it points to is written (created,
//   for a link that points to no file) and the link kept.
// - Where the folder takes no new file (no right to write it) the existing
//   file is rewritten in place, but only once a copy of its old content is
//   flushed to the disk (hidden beside it, or in $XDG_CACHE_HOME/plim/,
//   ~/.cache/plim/ by default; the save is refused where neither takes it),
//   and the space for all of the new content is reserved, so that a lack of
//   space changes nothing. The copy is removed once the new content is on
//   the disk, and kept (`kept_copy`) when writing it failed. On a file
//   system where that reservation promises nothing (one that is not in
//   `in_place_file_systems`), the save is refused.
// - A save that succeeds removes the copies of the file's old content that
//   earlier, killed rewrites left and that nothing can be lost with; it
//   names the others in `saved` (save/old_copies.h).
// - A device or a pipe is written to as it is, never replaced, and a save
//   waits no longer than `stall` for one that takes no data.
// - With `Replace::never`, only a free name is written, as above (the new
//   file gets the name only where none has appeared meanwhile).
[[nodiscard]] std::optional<Failure> save_file(const std::string& path, const ProduceBytes& produce,
                                               std::chrono::milliseconds stall = stall_timeout,
                                               Replace replace = Replace::allowed,
                                               Saved* saved = nullptr);

// Makes a failed write an error that the save reports rather than the end of
// the program: a pipe whose reader has gone (SIGPIPE) and a file that grows
// past the size limit (SIGXFSZ). Call once at the start of the program.
void ignore_write_signals();

// Whether something has the name `path`: a file, a folder, a device, or a
// symbolic link, whether or not it points to anything.
bool name_taken(const std::string& path);

}  // namespace save
