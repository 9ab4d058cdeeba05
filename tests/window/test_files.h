// Small files for the window's tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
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
