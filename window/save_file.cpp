#include "window/save_file.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "listing/descriptor.h"
#include "listing/write.h"
#include "window/narrow.h"
#include "window/path_text.h"

namespace plim {
namespace {

using listing::Descriptor;

// Closes `fd` now: some file systems report a failed write only here.
std::optional<QString> close_now(Descriptor& fd) {
    if (const int error = fd.close()) {
        return system_reason(error);
    }
    return std::nullopt;
}

// A new file beside the one to write, removed unless it was renamed into
// place.
struct TempFile {
    QByteArray name;
    Descriptor fd;
    bool renamed = false;
    ~TempFile() {
        if (!name.isEmpty() && !renamed) {
            ::unlink(name.constData());
        }
    }
};

const QString changed_meanwhile = QStringLiteral("保存のあいだにファイルの種類が変わりました。");

QString stalled(std::chrono::milliseconds stall) {
    return QStringLiteral("書き込み先が %1 秒のあいだデータを受け取りませんでした。")
        .arg(static_cast<double>(stall.count()) / 1000.0);
}

// Writes all of `bytes` to `fd`. A descriptor opened non-blocking (a pipe
// or a device) is waited for, but no longer than `stall` at a time.
std::optional<QString> write_all(int fd, QByteArrayView bytes, std::chrono::milliseconds stall) {
    const auto written =
        listing::write_all(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), stall);
    if (written.stalled) {
        return stalled(stall);
    }
    if (written.error != 0) {
        return system_reason(written.error);
    }
    return std::nullopt;
}

// Runs `produce` into `fd`; the write's failure comes before the producer's.
// With `flush_early`, the disk starts writing each block while the next one
// is made, so that the final flush has little left to wait for.
std::optional<QString> write_content(int fd, const ProduceBytes& produce,
                                     std::chrono::milliseconds stall, bool flush_early = false) {
    std::optional<QString> failure;
    off_t written = 0;
    const auto produced = produce([&](QByteArrayView bytes) {
        failure = write_all(fd, bytes, stall);
        if (!failure && flush_early) {
            ::sync_file_range(fd, written, bytes.size(), SYNC_FILE_RANGE_WRITE);
        }
        written += bytes.size();
        return !failure;
    });
    return failure ? failure : produced;
}

// Creates a new, empty file in the folder of `target`, under a name of its
// own. Returns the system's error number when it cannot.
int create_beside(const QByteArray& target, mode_t mode, TempFile& temp) {
    const qsizetype slash = target.lastIndexOf('/');
    // The target's own name, cut where a suffix would make it too long.
    const QByteArray prefix = target.left(slash + 1) + target.mid(slash + 1).left(NAME_MAX - 16);
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix + '.';
        for (int i = 0; i < 8; ++i) {
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        }
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.name = name;
            temp.fd.reset(fd);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Writes the content into `temp`, flushes it to the disk and renames it to
// `target`.
std::optional<QString> finish_beside(TempFile& temp, const QByteArray& target,
                                     const ProduceBytes& produce) {
    if (const auto failure = write_content(temp.fd.get(), produce, stall_timeout, true)) {
        return failure;
    }
    if (::fdatasync(temp.fd.get()) != 0) {
        return system_reason(errno);
    }
    if (const auto failure = close_now(temp.fd)) {
        return failure;
    }
    if (::rename(temp.name.constData(), target.constData()) != 0) {
        return system_reason(errno);
    }
    temp.renamed = true;
    return std::nullopt;
}

// Whether the file system of `fd` overwrites a file's reserved blocks where
// they are, so that a write into them cannot fail for lack of space. File
// systems that copy on write, compress or keep the data elsewhere make no
// such promise.
bool overwrites_in_place(int fd, bool& is_xfs) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    is_xfs = fs.f_type == XFS_SUPER_MAGIC;
    return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC || is_xfs;
}

// Rewrites the regular file `target`, which `old` describes, in place: all of
// the content is produced and its space reserved before the file changes.
std::optional<QString> rewrite_in_place(const QByteArray& target, const struct stat& old,
                                        const ProduceBytes& produce, int no_temp_error) {
    // Non-blocking in case the name has become a pipe's meanwhile.
    Descriptor fd(::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return system_reason(errno);
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) {
        return system_reason(errno);
    }
    if (!S_ISREG(now.st_mode) || now.st_ino != old.st_ino || now.st_dev != old.st_dev) {
        return changed_meanwhile;
    }
    bool is_xfs = false;
    if (!overwrites_in_place(fd.get(), is_xfs)) {
        return QStringLiteral(
                   "このフォルダーには新しいファイルを作れず（%1）、このファイルシステムでは"
                   "元のファイルを壊さずに上書きできるとは限らないため、保存しませんでした。")
            .arg(system_reason(no_temp_error));
    }

    qsizetype size = 0;
    if (const auto failure = produce([&](QByteArrayView bytes) {
            size += bytes.size();
            return true;
        })) {
        return failure;
    }
    QByteArray content;
    content.reserve(size);
    if (const auto failure = produce([&](QByteArrayView bytes) {
            content.append(bytes);
            return true;
        })) {
        return failure;
    }

    // Reserve the space for the whole content before anything is written.
    const auto undo_reservation = [&] {
        struct stat after {};
        if (::fstat(fd.get(), &after) == 0 && after.st_size != now.st_size) {
            // Back to the old length, which a failed reservation may have grown.
            (void)!::ftruncate(fd.get(), now.st_size);
        }
    };
    if (!content.isEmpty()) {
        if (const int error = ::posix_fallocate(fd.get(), 0, content.size())) {
            undo_reservation();
            return system_reason(error);
        }
    }
    // Blocks shared with another file (a reflink copy) need a copy of their
    // own before they can be overwritten.
    const off_t shared = std::min<off_t>(now.st_size, content.size());
    if (is_xfs && shared > 0 && ::fallocate(fd.get(), FALLOC_FL_UNSHARE_RANGE, 0, shared) != 0 &&
        errno != EOPNOTSUPP) {
        const int error = errno;
        undo_reservation();
        return system_reason(error);
    }

    if (const auto failure = write_all(fd.get(), content, stall_timeout)) {
        return failure;
    }
    if (::ftruncate(fd.get(), content.size()) != 0 || ::fdatasync(fd.get()) != 0) {
        return system_reason(errno);
    }
    return close_now(fd);
}

// Replaces the regular file `target`, which `old` describes.
std::optional<QString> replace_file(const QByteArray& target, const struct stat& old,
                                    const ProduceBytes& produce) {
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        return system_reason(errno);
    }
    TempFile temp;
    if (const int error = create_beside(target, S_IRUSR | S_IWUSR, temp)) {
        if (error == EACCES || error == EPERM) {
            return rewrite_in_place(target, old, produce, error);
        }
        return system_reason(error);
    }
    // Keep the owner and the permissions.
    if (::fchown(temp.fd.get(), old.st_uid, old.st_gid) != 0) {
        // Not allowed: the file becomes the saving user's.
    }
    if (::fchmod(temp.fd.get(), old.st_mode & 07777) != 0) {
        return system_reason(errno);
    }
    return finish_beside(temp, target, produce);
}

// A new file at `target`.
std::optional<QString> create_file(const QByteArray& target, const ProduceBytes& produce) {
    TempFile temp;
    // Permissions as for any new file: what the umask leaves of 0666.
    if (const int error = create_beside(
            target, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH, temp)) {
        return system_reason(error);
    }
    return finish_beside(temp, target, produce);
}

// Writes to the device or pipe at `path` as it is.
std::optional<QString> write_to_device(const QByteArray& path, const struct stat& info,
                                       const ProduceBytes& produce,
                                       std::chrono::milliseconds stall) {
    // Non-blocking, so that a pipe whose reader does not read cannot hold the
    // window: every wait is bounded.
    Descriptor fd(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENXIO && S_ISFIFO(info.st_mode)) {
            return QStringLiteral("このパイプを読んでいるプログラムがありません（%1）")
                .arg(system_reason(error));
        }
        return system_reason(error);
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) {
        return system_reason(errno);
    }
    if (S_ISREG(now.st_mode) || S_ISDIR(now.st_mode)) {
        return changed_meanwhile;
    }
    if (const auto failure = write_content(fd.get(), produce, stall)) {
        return failure;
    }
    return close_now(fd);
}

// The file that a symbolic link at `path` points to, through any further
// links; `path` itself when it is no link.
std::optional<QByteArray> final_target(const QByteArray& path, QString& failure) {
    QByteArray name = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0) {
            if (errno == ENOENT) {
                return name;
            }
            failure = system_reason(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            return name;
        }
        if (links == 40) {
            failure = system_reason(ELOOP);
            return std::nullopt;
        }
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
        if (length < 0 || length == static_cast<ssize_t>(sizeof buffer)) {
            failure = system_reason(length < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        const QByteArray link(buffer, length);
        name = link.startsWith('/') ? link : name.left(name.lastIndexOf('/') + 1) + link;
    }
}

}  // namespace

std::optional<QString> save_file(const QByteArray& path, const ProduceBytes& produce,
                                 std::chrono::milliseconds stall) {
    if (path.isEmpty() || has_nul(path)) {
        return system_reason(EINVAL);
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        if (errno != ENOENT) {
            return system_reason(errno);  // a loop of links, a folder that cannot be read, ...
        }
        QString failure;
        const auto target = final_target(path, failure);
        return target ? create_file(*target, produce) : failure;
    }
    if (S_ISDIR(info.st_mode)) {
        return system_reason(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return write_to_device(path, info, produce, stall);
    }
    QString failure;
    const auto target = final_target(path, failure);
    return target ? replace_file(*target, info, produce) : failure;
}

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace plim
