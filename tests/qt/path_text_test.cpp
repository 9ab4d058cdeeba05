// File names as bytes: the field's text gives back the path's own bytes.
#include <QTest>
#include <initializer_list>

#include "qt/narrow.h"
#include "qt/path_text.h"

using plim::path_bytes;
using plim::path_text;

namespace {

// Text from UTF-16 code units, lone surrogates included.
QString units(std::initializer_list<char16_t> code_units) {
    QString text;
    for (const char16_t unit : code_units) {
        text.append(QChar(unit));
    }
    return text;
}

}  // namespace

class PathTextTest : public QObject {
    Q_OBJECT

  private slots:
    void bytesComeBackUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("/tmp/a b.bin") << QStringLiteral("/tmp/a b.bin");
        QTest::newRow("japanese") << QByteArray(
                                         "/tmp/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB")
                                  << QStringLiteral("/tmp/ファイル");
        QTest::newRow("four-byte utf-8")
            << QByteArray("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << units({u'c', u'a', u'f', 0xDCE9});
        QTest::newRow("shift-jis name")
            << QByteArray("\x83\x74\x83\x40") << units({0xDC83, u't', 0xDC83, u'@'});
        QTest::newRow("lone continuation") << QByteArray("a\x80z") << units({u'a', 0xDC80, u'z'});
        QTest::newRow("cut sequence") << QByteArray("\xE3\x83") << units({0xDCE3, 0xDC83});
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << units({0xDCC0, 0xDCAF});
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << units({0xDCED, 0xDCA0, 0xDC80});
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << units({0xDCF4, 0xDC90, 0xDC80, 0xDC80});
        QTest::newRow("byte ff") << QByteArray("\xFF") << units({0xDCFF});
        QTest::newRow("line ends") << QByteArray("a\rb\nc") << QStringLiteral("a\rb\nc");
    }
    void bytesComeBackUnchanged() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(path_text(bytes), text);
        QCOMPARE(path_bytes(text), bytes);
    }

    void aLoneSurrogateThatStandsForNoByteIsReplaced() {
        QCOMPARE(path_bytes(units({u'a', 0xD800, u'b'})), QByteArray("a\xEF\xBF\xBD"
                                                                     "b"));
        QCOMPARE(path_bytes(units({0xDC7F})), QByteArray("\xEF\xBF\xBD"));
    }

    void aNulIsKept() {
        const QByteArray bytes = path_bytes(QStringView(u"a\0b", 3));
        QCOMPARE(bytes, QByteArray("a\0b", 3));
    }

    // The system's messages come in the locale's character set.
    void systemTextsAreReadInTheirCharacterSet() {
        // "ファイル" in Shift-JIS and in EUC-JP.
        QCOMPARE(plim::from_narrow("\x83t\x83@\x83"
                                   "C\x83\x8b",
                                   "SHIFT_JIS"),
                 QStringLiteral("ファイル"));
        QCOMPARE(plim::from_narrow("\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB", "EUC-JP"),
                 QStringLiteral("ファイル"));
        QCOMPARE(plim::from_narrow("No such file", "UTF-8"), QStringLiteral("No such file"));
    }
};

QTEST_MAIN(PathTextTest)
#include "path_text_test.moc"
