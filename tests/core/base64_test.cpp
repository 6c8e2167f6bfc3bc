/*
 * Pins down a Base64 codec at three levels: single characters, whole buffers and size
 * calculations. Encoding rows go through both the raw-buffer function and the QByteArray wrapper,
 * and decoding rows do the same, so the two forms cannot drift apart. The size functions are
 * checked against the real output, because callers allocate by them before converting. A last pass
 * encodes and decodes pseudo-random data of each length from 0 to 300.
 */
#include "Base64.h"

#include <QRandomGenerator>
#include <QTest>

class Base64Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alphabet();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void roundTripEveryLength();
    void bufferSizes_data();
    void bufferSizes();
};

void Base64Test::alphabet() {
    for (int value = 0; value < 64; ++value) {
        QCOMPARE(Base64Value(Base64Char(value)), value);
    }
    // Values outside 0..63 are clamped, not wrapped: 64 and 255 give the last character, -1 the
    // first.
    QCOMPARE(Base64Char(64), '/');
    QCOMPARE(Base64Char(255), '/');
    QCOMPARE(Base64Char(-1), 'A');
    QCOMPARE(Base64Value('='), kBase64PadValue);
    // The URL-safe characters '-' and '_' count as foreign here. '\x80' and '\xff' are negative
    // where char is signed, so a table lookup has to go through unsigned char.
    for (const char c : {'\r', '\n', ' ', '\t', '\0', '-', '_', '.', '\x80', '\xff'}) {
        QCOMPARE(Base64Value(c), kBase64SkipValue);
    }
}

void Base64Test::encode_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("groupsPerLine");
    QTest::addColumn<QByteArray>("text");

    // RFC 4648 section 10, with more groups per line than there are groups.
    QTest::newRow("rfc empty") << QByteArray() << 19 << QByteArray();
    QTest::newRow("rfc f") << QByteArray("f") << 19 << QByteArray("Zg==");
    QTest::newRow("rfc fo") << QByteArray("fo") << 19 << QByteArray("Zm8=");
    QTest::newRow("rfc foo") << QByteArray("foo") << 19 << QByteArray("Zm9v");
    QTest::newRow("rfc foob") << QByteArray("foob") << 19 << QByteArray("Zm9vYg==");
    QTest::newRow("rfc fooba") << QByteArray("fooba") << 19 << QByteArray("Zm9vYmE=");
    QTest::newRow("rfc foobar") << QByteArray("foobar") << 19 << QByteArray("Zm9vYmFy");
    QTest::newRow("abc") << QByteArray("abc") << 19 << QByteArray("YWJj");
    // The length 3 is given because the data ends in a zero byte. FF FE 00 splits into the six-bit
    // values 63, 63, 56, 0, which are '/', '/', '4', 'A'.
    QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00", 3) << 0 << QByteArray("//4A");

    const QByteArray line76 = QByteArray("YWJj").repeated(19);
    // 57 bytes are 19 groups of three, so 19 * 4 = 76 characters. The line break follows a full
    // line even when no data comes after it.
    QTest::newRow("57 bytes: one full line")
        << QByteArray("abc").repeated(19) << 19 << line76 + '\n';
    QTest::newRow("58 bytes: padded group after the line")
        << QByteArray("abc").repeated(19) + 'a' << 19 << line76 + "\nYQ==";
    QTest::newRow("114 bytes: two lines")
        << QByteArray("abc").repeated(38) << 19 << line76 + '\n' + line76 + '\n';
    // The break comes after the complete group "YWJj"; the padded group "YWI=" is not counted and
    // gets none.
    QTest::newRow("only complete groups count")
        << QByteArray("abcab") << 1 << QByteArray("YWJj\nYWI=");
    QTest::newRow("no breaks with 0 groups")
        << QByteArray("abc").repeated(3) << 0 << QByteArray("YWJj").repeated(3);
    QTest::newRow("no breaks with negative groups")
        << QByteArray("abc").repeated(3) << -1 << QByteArray("YWJj").repeated(3);
}

void Base64Test::encode() {
    QFETCH(QByteArray, data);
    QFETCH(int, groupsPerLine);
    QFETCH(QByteArray, text);

    const int count = static_cast<int>(data.size());
    // The predicted length must be exact, line breaks included, not just an upper bound.
    QCOMPARE(Base64EncodedLength(count, groupsPerLine), text.size());
    // A guard byte after the computed size shows that nothing is written past it.
    QByteArray out(Base64EncodedLength(count, groupsPerLine) + 1, '#');
    const int written = Base64Encode(reinterpret_cast<const unsigned char*>(data.constData()),
                                     out.data(), count, groupsPerLine);
    QCOMPARE(written, text.size());
    QCOMPARE(out.left(written), text);
    QCOMPARE(out.back(), '#');
    QCOMPARE(Base64EncodeToBytes(data, groupsPerLine), text);
}

void Base64Test::decode_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
    QTest::newRow("rfc foobar") << QByteArray("Zm9vYmFy") << 6 << QByteArray("foobar");
    QTest::newRow("rfc fooba") << QByteArray("Zm9vYmE=") << 5 << QByteArray("fooba");
    QTest::newRow("rfc foob") << QByteArray("Zm9vYg==") << 4 << QByteArray("foob");
    QTest::newRow("trailing line feed") << QByteArray("YWJj\n") << 3 << QByteArray("abc");
    QTest::newRow("spaces inside a group") << QByteArray("Y W J j") << 3 << QByteArray("abc");
    // The count of 8 takes in the literal's terminating zero after seven written characters. The
    // group is complete at 'j', and the single character left over is too few to start another.
    QTest::newRow("foreign bytes skipped")
        << QByteArray("Y\xffW\x80J\0j", 8) << 3 << QByteArray("abc");
    QTest::newRow("pad in fourth place stops") << QByteArray("YQ==YWJj") << 1 << QByteArray("a");
    // "YQ=A" yields its one byte 'a' and decoding continues with "abc", so the result is 4. Only a
    // pad in the fourth place ends the data.
    QTest::newRow("pad in third place alone goes on")
        << QByteArray("YQ=AYWJj") << 4 << QByteArray("aabc");
    // The whole group "=AAA" is consumed without output, and decoding resumes at the next four
    // characters.
    QTest::newRow("pad in first place writes nothing")
        << QByteArray("=AAAYWJj") << 3 << QByteArray("abc");
    QTest::newRow("pad in second place writes nothing")
        << QByteArray("Y=AAYWJj") << 3 << QByteArray("abc");
    QTest::newRow("unpadded tail of two ignored") << QByteArray("YWJjZA") << 3 << QByteArray("abc");
    QTest::newRow("tail of three ignored") << QByteArray("YWJjZm9") << 3 << QByteArray("abc");
    // The tail rows fit one rule: a new group is begun only while at least four characters remain.
    // Here four breaks remain after "foobar", so a group is begun, finds no usable character and
    // gives -1; with three left, decoding ends normally with 6.
    QTest::newRow("four trailing line breaks")
        << QByteArray("Zm9vYmFy\r\n\r\n") << -1 << QByteArray("foobar");
    QTest::newRow("three trailing line breaks")
        << QByteArray("Zm9vYmFy\r\n\r") << 6 << QByteArray("foobar");
    // After "Zm9v" four characters remain, but only two of them count, so the begun group cannot
    // be filled. The three bytes already decoded stay in the output.
    QTest::newRow("group cut short by skipped characters")
        << QByteArray("Zm9vYm  ") << -1 << QByteArray("foo");
    QTest::newRow("only skipped characters") << QByteArray("\r\n\r\n") << -1 << QByteArray();
}

void Base64Test::decode() {
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QByteArray, bytes);

    const int length = static_cast<int>(text.size());
    // Capacity is three bytes for each four characters of text. Skipped characters and padding
    // only make the real output smaller, so it bounds the bytes written even when the result is
    // -1.
    QVERIFY(bytes.size() <= Base64DecodedCapacity(length));
    QByteArray out(Base64DecodedCapacity(length) + 1, '#');
    QCOMPARE(Base64Decode(text.constData(), reinterpret_cast<unsigned char*>(out.data()), length),
             result);
    QCOMPARE(out.left(bytes.size()), bytes);  // also the bytes written before a -1
    QCOMPARE(out.back(), '#');

    bool complete = false;
    QCOMPARE(Base64DecodeToBytes(text, &complete), bytes);
    // The wrapper has no -1 to return; it hands back the bytes decoded so far and reports the
    // failure through the flag.
    QCOMPARE(complete, result >= 0);
}

void Base64Test::roundTripEveryLength() {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20131);
    for (int count = 0; count <= 300; ++count) {
        QByteArray data(count, Qt::Uninitialized);
        for (char& byte : data) {
            byte = static_cast<char>(random.bounded(256));
        }
        const QByteArray text = Base64EncodeToBytes(data, kPictureBase64GroupsPerLine);
        // A line is 76 characters and its break, so breaks stand at 76, 153, 230 and so on. Texts
        // of up to 76 characters have none to check.
        for (qsizetype at = 76; at < text.size(); at += 77) {
            QCOMPARE(text.at(at), '\n');
        }
        bool complete = false;
        QCOMPARE(Base64DecodeToBytes(text, &complete), data);
        QVERIFY(complete);
    }
}

void Base64Test::bufferSizes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("groupsPerLine");
    QTest::addColumn<int>("encoded");

    QTest::newRow("zero") << 0 << 19 << 0;
    QTest::newRow("negative count") << -5 << 19 << 0;
    // 300000 bytes make 100000 groups, hence 400000 characters, plus 100000 / 19 = 5263 line
    // breaks: 405263 in all.
    QTest::newRow("picture buffer") << 300000 << 19 << 400000 + 100000 / 19;
    // 1610612733 / 3 = 536870911 groups, times 4 is 2147483644, three below the largest 32-bit
    // int. One group more would need 2147483648, which is reported as -1 instead of overflowing.
    QTest::newRow("largest that fits") << 1610612733 << 0 << 2147483644;
    QTest::newRow("too long for an int") << 1610612736 << 0 << -1;
}

void Base64Test::bufferSizes() {
    QFETCH(int, count);
    QFETCH(int, groupsPerLine);
    QFETCH(int, encoded);
    QCOMPARE(Base64EncodedLength(count, groupsPerLine), encoded);
    // The same count serves here as a text length. Dividing before multiplying keeps the largest
    // rows inside an int, and the test for count <= 0 is needed because -5 / 4 * 3 would give -3.
    QCOMPARE(Base64DecodedCapacity(count), count <= 0 ? 0 : 3 * (count / 4));
}

QTEST_GUILESS_MAIN(Base64Test)
#include "base64_test.moc"
