/*
 * Checks an MD5 implementation against known digests and against Qt's QCryptographicHash.
 * MD5String takes a byte array and returns lowercase hex; MD5HexDigest writes the same text into a
 * caller's buffer, which needs room for 33 characters.
 */
#include "Md5.h"

#include <QCryptographicHash>
#include <QTest>

class Md5Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rfc1321Suite_data();
    void rfc1321Suite();
    void everyLengthAroundBlockBoundaries();
    void bufferGetsTerminatingZero();
};

void Md5Test::rfc1321Suite_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");

    QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumerics")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    QTest::newRow("eighty digits")
        << QByteArray("1234567890").repeated(8) << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    // The digest starts with a zero byte, so each byte must be printed as two digits; dropping
    // leading zeros would shorten the text.
    QTest::newRow("first digest byte zero")
        << QByteArray("1000247") << QByteArray("00fa0783a887e80d8a200301b88d6941");
    // The length comes from the array, not from a search for a terminating zero.
    QTest::newRow("zero bytes") << QByteArray(3, '\0')
                                << QByteArray("693e9af84d3dfcc71e640e005bdc5e2e");
}

void Md5Test::rfc1321Suite() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(MD5String(message), digest);
}

// The padding takes one or two blocks depending on the length modulo 64.
void Md5Test::everyLengthAroundBlockBoundaries() {
    QByteArray message;
    // Up to 55 bytes over a multiple of 64, the 0x80 byte and the 8-byte length still fit in the
    // last block; from 56 a further block is needed. Lengths to 200 cross that edge at 56, 120 and
    // 184.
    for (int length = 0; length <= 200; ++length) {
        QCOMPARE(MD5String(message),
                 QCryptographicHash::hash(message, QCryptographicHash::Md5).toHex());
        // Appending after the comparison keeps the message exactly as long as the loop counter
        // says.
        message.append(static_cast<char>(length * 37 + 11));
    }
}

void Md5Test::bufferGetsTerminatingZero() {
    char out[40];
    std::fill(std::begin(out), std::end(out), '#');
    const unsigned char data[] = {'a', 'b', 'c'};
    MD5HexDigest(data, sizeof data, out);
    // QByteArray(out) reads up to the first zero, so this holds only if out[32] was set to zero.
    // The untouched '#' at out[33] shows that writing stopped there.
    QCOMPARE(QByteArray(out), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(out[33], '#');
}

QTEST_GUILESS_MAIN(Md5Test)
#include "md5_test.moc"
