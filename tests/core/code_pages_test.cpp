/*
 * Tests conversion between Unicode text and two Cyrillic code pages, Windows-1251 and the OEM page
 * CP866. Strict conversion writes '?' for what a page lacks, while the best-fit variant first
 * looks for a similar character. The "Through" functions convert to a page and back, showing what
 * text survives storage in it. Tables of rows cover chosen characters; two loops go over byte
 * values, one of them comparing with Qt's own converters where they exist.
 */
#include <QStringDecoder>
#include <QTest>

#include "CodePages.h"

class CodePagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windows1251_data();
    void windows1251();
    void everyAssignedByteRoundTrips();
    void tablesAgreeWithTheSystemConverter();
    void oemRoundTrip_data();
    void oemRoundTrip();
    void bestFit_data();
    void bestFit();
};

static QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

void CodePagesTest::windows1251_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Differs from the text only where a character was replaced or composed.
    QTest::addColumn<QString>("back");  // what the bytes read as

    QTest::newRow("ascii") << U("Abc 123-!") << QByteArray("Abc 123-!") << U("Abc 123-!");
    QTest::newRow("cyrillic") << U("Иванов Пётр")
                              << QByteArray("\xc8\xe2\xe0\xed\xee\xe2 \xcf\xb8\xf2\xf0")
                              << U("Иванов Пётр");
    QTest::newRow("yo capital") << U("Ёж") << QByteArray("\xa8\xe6") << U("Ёж");
    // The final 5 is written \x35 because a plain 5 after \xb9 would be read as part of that hex
    // escape.
    QTest::newRow("guillemets and numero")
        << U("«Вельмора» №5") << QByteArray("\xab\xc2\xe5\xeb\xfc\xec\xee\xf0\xe0\xbb \xb9\x35")
        << U("«Вельмора» №5");
    QTest::newRow("dashes, quotes, euro")
        << U("–—“”„…€") << QByteArray("\x96\x97\x93\x94\x84\x85\x88") << U("–—“”„…€");
    QTest::newRow("lacking: latin with diacritic") << U("café") << QByteArray("caf?") << U("caf?");
    QTest::newRow("lacking: CJK") << U("中文") << QByteArray("??") << U("??");
    // The emoji is two UTF-16 units but one character, so it must give one '?', not two.
    QTest::newRow("surrogate pair is one character") << U("a😀b") << QByteArray("a?b") << U("a?b");
    QTest::newRow("stray surrogate")
        << QString(QChar(0xD800)) + U("x") << QByteArray("?x") << U("?x");
    // The letter и followed by a combining breve is two characters with one byte in the page, 0xE9
    // for й. Without composing first, the breve would be lost or become '?'.
    QTest::newRow("decomposed letter composes") << U("и\u0306") << QByteArray("\xe9") << U("й");
    QTest::newRow("C1 control at the unassigned byte")
        << QString(QChar(0x98)) << QByteArray("?") << U("?");
}

void CodePagesTest::windows1251() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, back);
    const QByteArray converted = ToWindows1251(text);
    QCOMPARE(converted, bytes);
    // The replacement has to be a visible '?', not the SUB control character 0x1A.
    QVERIFY(!converted.contains('\x1a'));
    QCOMPARE(FromWindows1251(converted), back);
    QCOMPARE(ThroughWindows1251(text), back);
    // Text that has been through the page once must not change the second time.
    QCOMPARE(ThroughWindows1251(back), back);
}

void CodePagesTest::everyAssignedByteRoundTrips() {
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, static_cast<char>(byte));
        const QString text = FromWindows1251(one);
        QCOMPARE(text.size(), 1);
        // 0x98 is the one byte of Windows-1251 without a character. It reads as U+FFFD, which
        // cannot be turned back into the byte, so it is left out of the round trip.
        if (byte == 0x98) {
            QCOMPARE(text.at(0), QChar(0xFFFD));
        } else {
            QCOMPARE(ToWindows1251(text), one);
        }
    }
}

// The built-in tables against ICU's converters, where Qt has them (Debian's Qt does).
void CodePagesTest::tablesAgreeWithTheSystemConverter() {
    // Each byte is decoded by itself, so no state may carry over from one call to the next.
    QStringDecoder windows1251("windows-1251", QStringDecoder::Flag::Stateless);
    QStringDecoder cp866("IBM866", QStringDecoder::Flag::Stateless);
    if (!windows1251.isValid() || !cp866.isValid()) {
        QSKIP("this Qt has no ICU converters to compare the built-in tables with");
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        const QString system1251 = windows1251.decode(QByteArrayView(&c, 1));
        // A converter may read an unassigned byte as U+FFFD or as the C1 control of the same
        // number. Both count as unassigned, since the assigned characters of this half start at
        // U+00A0.
        const bool unassigned =
            system1251 == QString(QChar(0xFFFD)) || system1251.at(0).unicode() < 0xA0;
        QCOMPARE(FromWindows1251(QByteArray(1, c)),
                 unassigned ? QString(QChar(0xFFFD)) : system1251);
        const QString system866 = cp866.decode(QByteArrayView(&c, 1));
        // CP866 is compared indirectly: each character the system converter reads from the upper
        // half must survive the built-in round trip unchanged.
        QCOMPARE(ThroughOemCodePage(system866), system866);
    }
}

void CodePagesTest::oemRoundTrip_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("cyrillic with yo") << U("Ёлкина Алёна") << U("Ёлкина Алёна");
    QTest::newRow("numero") << U("№ 7") << U("№ 7");
    QTest::newRow("guillemets lacking in OEM") << U("«Оля»") << U("?Оля?");
    // CP866 has ї and є but not і, so one word is kept only in part.
    QTest::newRow("ukrainian i lacking in OEM, yi kept") << U("Іїє") << U("?їє");
    QTest::newRow("em dash and euro") << U("—€") << U("??");
    QTest::newRow("ascii controls unchanged") << U("a\x1a\x1c\x7f") << U("a\x1a\x1c\x7f");
    QTest::newRow("surrogate pair") << U("😀") << U("?");
}

void CodePagesTest::oemRoundTrip() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(ThroughOemCodePage(typed), kept);
}

void CodePagesTest::bestFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Where the page has every character, best fit must give the same bytes as the strict
    // conversion.
    QTest::newRow("cyrillic stays") << U("Ёж «да» №1 — …") << ToWindows1251(U("Ёж «да» №1 — …"));
    // The literal is split because a and b are hex digits and would be taken into the escapes
    // before them.
    QTest::newRow("curly quotes the code page has stay") << U("“a” ‘b’")
                                                         << QByteArray(
                                                                "\x93"
                                                                "a\x94 \x91"
                                                                "b\x92");
    // Most of these letters are a base letter and a mark, but Ł has no such decomposition in
    // Unicode, so removing marks alone would not turn it into L.
    QTest::newRow("latin diacritics")
        << U("Crème brûlée, Ångström, Łódź") << QByteArray("Creme brulee, Angstrom, Lodz");
    QTest::newRow("decomposed input") << U("e\u0301") << QByteArray("e");
    // No composed form of x with a tilde exists; the mark vanishes instead of leaving a '?'.
    QTest::newRow("stray combining mark dropped") << U("x\u0303") << QByteArray("x");
    QTest::newRow("typographic marks lacking")
        << U("‛a‟ 5′ 6″ a‐b−c―d") << QByteArray("'a\" 5' 6\" a-b-c-d");
    QTest::newRow("odd spaces") << U("a\u2009b\u202fc\u3000d") << QByteArray("a b c d");
    // The ligature is one character and becomes two bytes, as ß and Æ do below, so the output can
    // be longer than the text.
    QTest::newRow("fullwidth and ligature") << U("ＡＢ ﬁ") << QByteArray("AB fi");
    QTest::newRow("sharp s and ae") << U("Straße Æ") << QByteArray("Strasse AE");
    QTest::newRow("no counterpart") << U("中😀α") << QByteArray("???");
    // Dropping the accent leaves α, which the page lacks too; the result is a single '?'.
    QTest::newRow("greek with accent has no counterpart") << U("ά") << QByteArray("?");
}

void CodePagesTest::bestFit() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToWindows1251BestFit(text), bytes);
}

QTEST_GUILESS_MAIN(CodePagesTest)
#include "code_pages_test.moc"
