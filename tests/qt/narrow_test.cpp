// The narrow character set in which listings are saved: conversion of text
// to it, in pieces, and the blocks in which write_narrow hands the bytes on.
#include <QTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "qt/narrow.h"

namespace {

QString reason(int error) {
    return plim::from_narrow(std::strerror(error));
}

// The bytes `text` gives in `codeset`, or the reason it could not be
// converted, with the text handed over in pieces of `piece` code units.
std::pair<QByteArray, std::optional<QString>> narrow(const QString& text, const QByteArray& codeset,
                                                     qsizetype piece) {
    plim::NarrowEncoder encoder(codeset);
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += piece) {
        if (auto failure = encoder.append(QStringView(text).mid(i, piece), out)) {
            return {out, failure};
        }
    }
    auto failure = encoder.finish(out);
    return {out, failure};
}

}  // namespace

class NarrowTest : public QObject {
    Q_OBJECT

  private slots:
    void narrowCharacterSet_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codeset");
        QTest::addColumn<QByteArray>("expected");
        const QString escaped = QStringLiteral("a") + QChar(0xDC80) + QChar(0xDCFF);
        const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") +
                             QChar(0xDC00) + QStringLiteral("c");
        QTest::newRow("utf-8") << QStringLiteral("名前\r\n") << QByteArray("UTF-8")
                               << QByteArray("\xE5\x90\x8D\xE5\x89\x8D\r\n");
        QTest::newRow("c locale") << QStringLiteral("名\r\n") << QByteArray("ANSI_X3.4-1968")
                                  << QByteArray("\xE5\x90\x8D\r\n");
        QTest::newRow("shift-jis")
            << QStringLiteral("File name=/日本.bin\r\n") << QByteArray("SHIFT_JIS")
            << QByteArray("File name=/\x93\xFA\x96\x7B.bin\r\n");
        QTest::newRow("not representable") << QStringLiteral("a\u00E9b\U0001F600c")
                                           << QByteArray("SHIFT_JIS") << QByteArray("a?b?c");
        QTest::newRow("latin-1") << QStringLiteral("\u00E9\u65E5") << QByteArray("ISO-8859-1")
                                 << QByteArray("\xE9?");
        QTest::newRow("pair, utf-8") << QStringLiteral("a\U0001F600") << QByteArray("UTF-8")
                                     << QByteArray("a\xF0\x9F\x98\x80");
        QTest::newRow("path bytes, utf-8")
            << escaped << QByteArray("UTF-8") << QByteArray("a\x80\xFF");
        QTest::newRow("path bytes, shift-jis")
            << escaped << QByteArray("SHIFT_JIS") << QByteArray("a\x80\xFF");
        QTest::newRow("path byte after a shift")
            << QStringLiteral("日") + QChar(0xDCFF) << QByteArray("ISO-2022-JP")
            << QByteArray("\x1B$BF|\x1B(B\xFF");
        QTest::newRow("lone surrogates, utf-8")
            << lone << QByteArray("UTF-8") << QByteArray("a?b?c");
        QTest::newRow("lone surrogates, shift-jis")
            << lone << QByteArray("SHIFT_JIS") << QByteArray("a?b?c");
        QTest::newRow("long ascii, utf-8")
            << QString(1000, QLatin1Char('x')) + QStringLiteral("é") << QByteArray("UTF-8")
            << QByteArray(1000, 'x') + "\xC3\xA9";
    }
    void narrowCharacterSet() {
        QFETCH(QString, text);
        QFETCH(QByteArray, codeset);
        QFETCH(QByteArray, expected);
        // Whole, and in pieces of one code unit where no pair is split.
        const bool has_pair = text.contains(QChar(0xD83D));
        for (const qsizetype piece : {text.size() + 1, has_pair ? text.size() + 1 : 1}) {
            const auto [bytes, failure] = narrow(text, codeset, piece);
            QCOMPARE(failure, std::optional<QString>());
            QCOMPARE(bytes, expected);
        }
    }

    void anUnknownCharacterSetIsAFailure() {
        const auto [bytes, failure] = narrow(QStringLiteral("abc"), "NO-SUCH-SET", 3);
        QVERIFY(failure.has_value());
        QVERIFY(failure->contains(QStringLiteral("NO-SUCH-SET")));
        QVERIFY(failure->contains(reason(EINVAL)));
    }

    // A text far longer than a block, handed over in pieces of one line:
    // the bytes come in blocks, and none after `write` refused one.
    void writeNarrowHandsTheBytesOnInBlocks() {
        const QString line = QString(99, QLatin1Char('x')) + QStringLiteral("\u00E9\n");
        const int lines = 10'000;  // about 1 MB
        const auto text = [&](const auto& piece) {
            for (int i = 0; i < lines; ++i) {
                if (!piece(line)) {
                    return false;
                }
            }
            return true;
        };
        QByteArray bytes;
        int blocks = 0;
        QCOMPARE(plim::write_narrow(
                     text,
                     [&](std::string_view block) {
                         bytes.append(block.data(), static_cast<qsizetype>(block.size()));
                         ++blocks;
                         return true;
                     },
                     "UTF-8"),
                 std::optional<QString>());
        QCOMPARE(bytes, (QByteArray(99, 'x') + "\xC3\xA9\n").repeated(lines));
        QVERIFY2(blocks > 1 && blocks < 20, qPrintable(QString::number(blocks)));

        int calls = 0;
        QCOMPARE(plim::write_narrow(
                     text,
                     [&](std::string_view) {
                         ++calls;
                         return false;
                     },
                     "SHIFT_JIS"),
                 std::optional<QString>());
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(NarrowTest)
#include "narrow_test.moc"
