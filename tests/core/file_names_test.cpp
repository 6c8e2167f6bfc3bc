/*
 * Checks how file names given as raw bytes are held in a QString, turned back and displayed. Any
 * byte sequence in the first table must come back unchanged, whether or not it is UTF-8, since
 * otherwise the file could not be opened again. For display, names that are not UTF-8 are read in
 * CP866 or Windows-1251, with a note saying which. Control characters are handled by a separate
 * function.
 */
#include <QDir>
#include <QTest>

#include "FileNames.h"

class FileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void namesAreShownInTheCodePageThatReadsThem_data();
    void namesAreShownInTheCodePageThatReadsThem();
    void controlCharactersAreWrittenOut();
};

void FileNamesTest::namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("a.ewz.xml") << true;
    QTest::newRow("UTF-8 Cyrillic and emoji")
        << QByteArray("Работа \xF0\x9F\x98\x80.ewz.xml") << true;
    QTest::newRow("CP866") << QByteArray("\x90\xA0\xA1\xAE\xE2\xA0.ewz.xml") << false;
    QTest::newRow("UTF-8 cut in the middle") << QByteArray("\xD0\xA0\xD0") << false;
    // C0 AF is a two-byte spelling of '/', which UTF-8 forbids. Accepting it would turn one name
    // into a path and lose the original bytes.
    QTest::newRow("overlong slash") << QByteArray(
                                           "a\xC0\xAF"
                                           "b")
                                    << false;
    // These bytes would decode to U+DC80, a lone surrogate, which is not valid in UTF-8.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    // U+FFFD is valid here, so finding it in decoded text does not prove that decoding failed.
    QTest::newRow("replacement character itself") << QByteArray("\xEF\xBF\xBD") << true;
}

void FileNamesTest::namesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString name = FileNameFromNative(bytes);
    QCOMPARE(NativeFileName(name), bytes);
    if (utf8) {
        QCOMPARE(name, QString::fromUtf8(bytes));
    }
}

void FileNamesTest::namesAreShownInTheCodePageThatReadsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8 as it is")
        << QByteArray("папка/Работа.ewz.xml") << QStringLiteral("папка/Работа.ewz.xml");
    QTest::newRow("CP866 of a zip")
        << QByteArray("zip/\x90\xA0\xA1\xAE\xE2\xA0 \xA2 \xE1\xE2\xAE\xAB\xA8\xE6\xA5.ewz.xml")
        << QStringLiteral("zip/Работа в столице.ewz.xml (имя в кодировке CP866)");
    // In Windows-1251 these bytes read as ‹…ЌЂ, all of them assigned, so the choice cannot rest on
    // whether a page has the characters.
    QTest::newRow("CP866 capitals that Windows-1251 reads as letters and quotes too")
        << QByteArray("\x8B\x85\x8D\x80") << QStringLiteral("ЛЕНА (имя в кодировке CP866)");
    QTest::newRow("Windows-1251 of a stick")
        << QByteArray(
               "\xD0\xE0\xE1\xEE\xF2\xE0 \xB9"
               "5.ewz.xml")
        << QStringLiteral("Работа №5.ewz.xml (имя в кодировке Windows-1251)");
    // Each part of the path is judged by itself: the folder is CP866, the file Windows-1251, and
    // the note names both.
    QTest::newRow("folder and file in both")
        << QByteArray("\x90\xA0\xA1\xAE\xE2\xA0/\xD0\xE0\xE1\xEE\xF2\xE0")
        << QStringLiteral("Работа/Работа (имя в кодировках CP866, Windows-1251)");
    // 0xB0 is a shade block in CP866 and a degree sign in Windows-1251; neither reading is
    // accepted, so the byte is written out in hex.
    QTest::newRow("neither") << QByteArray("a\xB0")
                             << QStringLiteral("a\\xb0 (имя не в кодировке UTF-8)");
}

void FileNamesTest::namesAreShownInTheCodePageThatReadsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The rows use '/', while the shown name has the separators of the platform.
    QCOMPARE(ShownFileName(FileNameFromNative(bytes)), QDir::toNativeSeparators(shown));
}

void FileNamesTest::controlCharactersAreWrittenOut() {
    // Newline, tab and carriage return have short forms; other controls become \x and two
    // lowercase hex digits. With ESC written out, the "[2J" after it stays plain text and cannot
    // clear a terminal.
    QCOMPARE(WithControlsEscaped(QStringLiteral("a\nb\tc\r\x1B[2Jd\x7F")),
             QStringLiteral("a\\nb\\tc\\r\\x1b[2Jd\\x7f"));
    QCOMPARE(WithControlsEscaped(QStringLiteral("Работа.ewz.xml")),
             QStringLiteral("Работа.ewz.xml"));
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "file_names_test.moc"
