// Small files for the window's tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <system_error>

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Creates or replaces the file at `path`, named by its own bytes (which need
// not be UTF-8), with `bytes`.
inline void write_raw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY2(fd >= 0, path.constData());
    const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    ::close(fd);
    QCOMPARE(written, static_cast<ssize_t>(bytes.size()));
}

inline QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "(unreadable)";
    }
    return file.readAll();
}

// The 20-byte example file: "Hello, world!" and seven more bytes.
inline QByteArray hello_bytes() {
    return QByteArray(
        "Hello, world!\r\n\0\x7f"
        "A~\xff",
        20);
}

// A temporary folder, removed at the end with everything in it: names that
// are not UTF-8 too, which QTemporaryDir by itself cannot name to remove.
class TempFolder : public QTemporaryDir {
  public:
    TempFolder() { setAutoRemove(false); }
    ~TempFolder() {
        if (isValid()) {
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The path of `name` in the folder, as bytes.
    QByteArray file_bytes(const QByteArray& name) const {
        return QFile::encodeName(path()) + '/' + name;
    }
};
