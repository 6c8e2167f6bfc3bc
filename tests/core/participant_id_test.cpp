/*
 * Tests nine-digit participant identifiers: a seven-digit body followed by two check digits taken
 * from the body's MD5 digest. Typed text is first normalized to bytes without dashes and spaces,
 * then checked, and a valid one comes back in the stored form 123-456-798. Two looser rules serve
 * input while it is being typed: one decides whether a single key passes, the other whether the
 * text is complete enough to enable adding. Neither of these looks at the check digits.
 */
#include <QSet>
#include <QTest>

#include "Md5.h"
#include "ParticipantId.h"

class ParticipantIdTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workedExamples_data();
    void workedExamples();
    void check_data();
    void check();
    void everyCheckDigitPairIsReachable();
    void normalize_data();
    void normalize();
    void enablingRule_data();
    void enablingRule();
    void keyFilter_data();
    void keyFilter();
};

void ParticipantIdTest::workedExamples_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QByteArray>("checkDigits");
    QTest::addColumn<QByteArray>("stored");

    // All eight rows fit one formula: the first digest byte times 99 / 255, rounded to nearest.
    // Here 0xFC is 252, and 252 * 99 / 255 = 97.8 gives 98.
    QTest::newRow("123-456-7") << QByteArray("1234567")
                               << QByteArray("fcea920f7412b5da7be0cf42b8c93759") << QByteArray("98")
                               << QByteArray("123-456-798");
    QTest::newRow("765-432-1") << QByteArray("7654321")
                               << QByteArray("f0898af949a373e72a4f6a34b4de9090") << QByteArray("93")
                               << QByteArray("765-432-193");
    // 0x0D is 13, and 13 * 99 / 255 = 5.05 gives 5, which must be written as "05" to keep the
    // identifier nine digits long.
    QTest::newRow("555-000-1 leading zero")
        << QByteArray("5550001") << QByteArray("0de6d7dab53ceab94f60be24dbb8bd41")
        << QByteArray("05") << QByteArray("555-000-105");
    // 0x11 is 17, and 17 * 99 / 255 = 6.6 gives 07; cutting off the fraction would give 06.
    QTest::newRow("600-000-0 rounds up")
        << QByteArray("6000000") << QByteArray("11bdc318de45b54e193a9f0c3448b202")
        << QByteArray("07") << QByteArray("600-000-007");
    QTest::newRow("100-024-7 byte 0")
        << QByteArray("1000247") << QByteArray("00fa0783a887e80d8a200301b88d6941")
        << QByteArray("00") << QByteArray("100-024-700");
    // Bytes 0 and 1 both give 00 (1 * 99 / 255 = 0.39), while byte 2 gives 0.78 and so 01.
    QTest::newRow("100-004-0 byte 1")
        << QByteArray("1000040") << QByteArray("01d5dfe2629c490aed7c2b83ec467120")
        << QByteArray("00") << QByteArray("100-004-000");
    QTest::newRow("100-013-5 byte 2")
        << QByteArray("1000135") << QByteArray("02c64943a2b30966b53c115b5ddc5e69")
        << QByteArray("01") << QByteArray("100-013-501");
    QTest::newRow("100-018-7 byte 255")
        << QByteArray("1000187") << QByteArray("ff6b3ffe77d014c09009840c5ccdafc3")
        << QByteArray("99") << QByteArray("100-018-799");
}

void ParticipantIdTest::workedExamples() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, digest);
    QFETCH(QByteArray, checkDigits);
    QFETCH(QByteArray, stored);
    QCOMPARE(MD5String(body), digest);
    QCOMPARE(ParticipantIdCheckDigits(body), checkDigits);
    // The check takes the nine digits without dashes and puts the dashes in itself.
    QCOMPARE(CheckParticipantId(body + checkDigits), std::optional<QByteArray>(stored));
}

void ParticipantIdTest::check_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");  // empty: the check fails

    QTest::newRow("stored form") << QStringLiteral("123-456-798") << QByteArray("123-456-798");
    QTest::newRow("digits only") << QStringLiteral("123456798") << QByteArray("123-456-798");
    QTest::newRow("spaces") << QStringLiteral(" 123 456 798 ") << QByteArray("123-456-798");
    // Dashes carry no meaning by position; they are removed before the digits are counted.
    QTest::newRow("odd dash") << QStringLiteral("1234-56798") << QByteArray("123-456-798");
    // The body 1234567 calls for 98, so 89 fails, however the digits are grouped.
    QTest::newRow("123456789 plain") << QStringLiteral("123456789") << QByteArray();
    QTest::newRow("123456789 dashed") << QStringLiteral("123-456-789") << QByteArray();
    QTest::newRow("123456789 spaced") << QStringLiteral("123 456 789") << QByteArray();
    // Right digits in the wrong order must fail: the body 5550001 needs 05.
    QTest::newRow("check digits 05 typed as 50") << QStringLiteral("555-000-150") << QByteArray();
    QTest::newRow("eight digits") << QStringLiteral("12345679") << QByteArray();
    QTest::newRow("ten digits") << QStringLiteral("1234567980") << QByteArray();
    // Nine characters long, but one of them is not a digit, so length alone does not decide.
    QTest::newRow("point") << QStringLiteral("1234567.8") << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void ParticipantIdTest::check() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    // Normalizing comes first because the check expects bare digits.
    const std::optional<QByteArray> result = CheckParticipantId(NormalizeParticipantId(typed));
    // An empty stored value in the row stands for no result at all, not for an empty identifier.
    QCOMPARE(result, stored.isEmpty() ? std::nullopt : std::optional<QByteArray>(stored));
}

// Every pair 00..99 occurs; a body of other characters with matching digits is no identifier.
void ParticipantIdTest::everyCheckDigitPairIsReachable() {
    QSet<QByteArray> seen;
    // The loop ends as soon as all 100 pairs have been seen; the upper limit only stops it if some
    // pair cannot occur.
    for (int body = 1000000; body < 1100000 && seen.size() < 100; ++body) {
        const QByteArray digits = ParticipantIdCheckDigits(QByteArray::number(body));
        QCOMPARE(digits.size(), 2);
        seen.insert(digits);
    }
    QCOMPARE(seen.size(), 100);
    // The check digits match this body, so only the demand for digits throughout can reject it.
    const QByteArray letters("abcdefg");
    QCOMPARE(CheckParticipantId(letters + ParticipantIdCheckDigits(letters)), std::nullopt);
}

void ParticipantIdTest::normalize_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("normalized");

    QTest::newRow("stored form") << QStringLiteral("123-456-798") << QByteArray("123456798");
    // At the ends, control characters are trimmed along with spaces; inside the text only spaces
    // and dashes go, as the inner tab below shows.
    QTest::newRow("blanks and controls at the ends")
        << QStringLiteral("\t 123 456\x01\x1f") << QByteArray("123456");
    QTest::newRow("dashes and spaces anywhere") << QStringLiteral("1 -2--3 ") << QByteArray("123");
    QTest::newRow("lone dash") << QStringLiteral("-") << QByteArray();
    QTest::newRow("point kept") << QStringLiteral("1234.5678") << QByteArray("1234.5678");
    QTest::newRow("inner tab kept") << QStringLiteral("12\t34") << QByteArray("12\t34");
    // U+00A0 stays, as byte 0xA0 of Windows-1251, and makes the later check fail. The literal is
    // split because 3 is a hex digit and would join the escape.
    QTest::newRow("no-break space is not a space") << QStringLiteral("12\u00a034")
                                                   << QByteArray(
                                                          "12\xa0"
                                                          "34");
    // Letters are not dropped but converted to Windows-1251 bytes, leaving their rejection to the
    // check.
    QTest::newRow("cyrillic in the ANSI code page")
        << QStringLiteral("аб") << QByteArray("\xe0\xe1");
}

void ParticipantIdTest::normalize() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, normalized);
    QCOMPARE(NormalizeParticipantId(typed), normalized);
}

void ParticipantIdTest::enablingRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("eight digits") << QStringLiteral("12345678") << false;
    // Enabled, although its check digits are wrong: this rule looks only at form and range, and
    // CheckParticipantId refuses it later.
    QTest::newRow("nine digits") << QStringLiteral("123456789") << true;
    QTest::newRow("ten digits") << QStringLiteral("1234567890") << false;
    // Both bounds are exclusive: 100000000 and 999999999 are refused, their inner neighbours
    // accepted.
    QTest::newRow("lower bound") << QStringLiteral("100000000") << false;
    QTest::newRow("above lower bound") << QStringLiteral("100000001") << true;
    QTest::newRow("upper bound") << QStringLiteral("999999999") << false;
    QTest::newRow("below upper bound") << QStringLiteral("999999998") << true;
    // Nine digits, but the value 12345678 lies below the lower bound.
    QTest::newRow("leading zero") << QStringLiteral("012345678") << false;
    QTest::newRow("three groups with dashes") << QStringLiteral("123-456-789") << true;
    QTest::newRow("three groups with spaces") << QStringLiteral("123 456 789") << true;
    QTest::newRow("dash elsewhere") << QStringLiteral("1-23456789-") << true;
    QTest::newRow("lower bound dashed") << QStringLiteral("100-000-000") << false;
    QTest::newRow("lone dash") << QStringLiteral("-") << false;
    QTest::newRow("lone space") << QStringLiteral(" ") << false;
    // As long as the stored form, yet nothing is left once the dashes are removed.
    QTest::newRow("only dashes") << QStringLiteral("-----------") << false;
    QTest::newRow("eight digits and a point") << QStringLiteral("12345678.") << false;
    QTest::newRow("four digits, point, four digits") << QStringLiteral("1234.5678") << false;
    QTest::newRow("two points") << QStringLiteral("1234..567") << false;
    QTest::newRow("pasted letter") << QStringLiteral("12345678a") << false;
    // Nine characters that a floating-point reader would take as 123456700, which is within the
    // bounds; the text must therefore consist of digits only.
    QTest::newRow("pasted exponent") << QStringLiteral("1234567E2") << false;
    QTest::newRow("pasted inner tab") << QStringLiteral("1234\t5678") << false;
    // The line feed is trimmed from the end as in normalizing, whereas the tab inside the row
    // above is not.
    QTest::newRow("pasted trailing line feed") << QStringLiteral("123456789\n") << true;
    // Unicode classes U+0663 as a decimal digit, so a general digit test would let it through;
    // only 0 to 9 count.
    QTest::newRow("arabic-indic digits") << QString(9, QChar(0x0663)) << false;
}

void ParticipantIdTest::enablingRule() {
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QCOMPARE(ParticipantIdEnablesAdd(typed), enabled);
}

void ParticipantIdTest::keyFilter_data() {
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<bool>("passes");

    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        // addRow formats its name printf-style, and %c needs a plain char, hence the cast.
        QTest::addRow("digit %c", static_cast<char>(digit)) << QChar(digit) << true;
    }
    // Backspace arrives as character 8 and has to pass, or typed digits could not be deleted.
    QTest::newRow("backspace") << QChar(8) << true;
    QTest::newRow("space") << QChar(u' ') << true;
    QTest::newRow("dash") << QChar(u'-') << true;
    // The point passes as a key, although text containing one does not enable adding; the filter
    // and the enabling rule are separate.
    QTest::newRow("point") << QChar(u'.') << true;
    QTest::newRow("latin letter") << QChar(u'a') << false;
    QTest::newRow("cyrillic letter") << QChar(u'Я') << false;
    QTest::newRow("plus") << QChar(u'+') << false;
    QTest::newRow("comma") << QChar(u',') << false;
    QTest::newRow("slash") << QChar(u'/') << false;
    // Other control keys do not pass, so backspace is an exception by itself and not part of a
    // range.
    QTest::newRow("enter") << QChar(13) << false;
    QTest::newRow("tab") << QChar(9) << false;
    QTest::newRow("escape") << QChar(27) << false;
    QTest::newRow("null") << QChar(0) << false;
    QTest::newRow("arabic-indic digit") << QChar(0x0663) << false;
}

void ParticipantIdTest::keyFilter() {
    QFETCH(QChar, typed);
    QFETCH(bool, passes);
    QCOMPARE(ParticipantIdKeyPasses(typed), passes);
}

// The tests need no window, so a QCoreApplication is enough. The .moc file is included after the
// class because Q_OBJECT is used in a source file, not a header.
QTEST_GUILESS_MAIN(ParticipantIdTest)
#include "participant_id_test.moc"
