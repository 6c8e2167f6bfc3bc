/*
 * Pins down by example how a picture is shrunk into a 300 × 300 box, which source sample a target
 * position takes, and how the orientation is read from an EXIF block. The size and EXIF checks are
 * table driven: the slot ending in _data fills rows, and the slot of the same name runs once for
 * each. Several damaged EXIF payloads are patched or cut from a good one, so their offsets depend
 * on the layout ExifPayload writes.
 */
#include <QTest>

#include "picture/PictureExif.h"
#include "picture/PictureGeometry.h"

class PictureGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitSize_data();
    void fitSize();
    void centreRule();
    void exif_data();
    void exif();
};

// The longer side becomes 300 and the shorter one is scaled by the same ratio, rounded up and at
// least 1; sizes already inside the box stay as they are. For 4000 × 3000 that is 3000 * 300 /
// 4000 = 225.
void PictureGeometryTest::fitSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fitWidth");
    QTest::addColumn<int>("fitHeight");
    QTest::newRow("600x400") << 600 << 400 << 300 << 200;
    QTest::newRow("400x600") << 400 << 600 << 200 << 300;
    QTest::newRow("4000x3000") << 4000 << 3000 << 300 << 225;
    QTest::newRow("1024x768") << 1024 << 768 << 300 << 225;
    QTest::newRow("1920x1080 rounds 168.75 up") << 1920 << 1080 << 300 << 169;
    QTest::newRow("450x450") << 450 << 450 << 300 << 300;
    QTest::newRow("450x300") << 450 << 300 << 300 << 200;
    // Tells rounding up from rounding to nearest: 300 * 300 / 301 is 299.003, which nearest would
    // make 299.
    QTest::newRow("301x300 rounds 299.003 up") << 301 << 300 << 300 << 300;
    QTest::newRow("300x301") << 300 << 301 << 300 << 300;
    QTest::newRow("1000x1 never 0") << 1000 << 1 << 300 << 1;
    QTest::newRow("1x1000 never 0") << 1 << 1000 << 1 << 300;
    QTest::newRow("300x300 kept") << 300 << 300 << 300 << 300;
    QTest::newRow("120x80 kept, not enlarged") << 120 << 80 << 120 << 80;
    QTest::newRow("1x1 kept") << 1 << 1 << 1 << 1;
    QTest::newRow("exact 3000x2000") << 3000 << 2000 << 300 << 200;
    QTest::newRow("largest libjpeg side") << 65500 << 65499 << 300 << 300;
    QTest::newRow("65500x1") << 65500 << 1 << 300 << 1;
}

void PictureGeometryTest::fitSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fitWidth);
    QFETCH(int, fitHeight);
    QCOMPARE(FitPictureSize(width, height), (PictureSize{fitWidth, fitHeight}));
}

void PictureGeometryTest::centreRule() {
    // 4000 columns into 300: floor((x + 1/2) * 4000 / 300).
    QCOMPARE(CentreSampleIndex(0, 300, 4000), 6);
    QCOMPARE(CentreSampleIndex(1, 300, 4000), 20);
    QCOMPARE(CentreSampleIndex(299, 300, 4000), 3993);
    // Same size is the identity; one target takes the middle.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(CentreSampleIndex(i, 7, 7), i);
    }
    QCOMPARE(CentreSampleIndex(0, 1, 1000), 500);
    QCOMPARE(CentreSampleIndex(0, 1, 5), 2);
    // Large sources do not overflow.
    QCOMPARE(CentreSampleIndex(299, 300, 65500), 65390);
}

namespace {

// An APP1 payload with one IFD0 entry; bigEndian chooses "MM" or "II".
QByteArray ExifPayload(bool bigEndian, quint16 tag, quint16 type, quint32 count, quint16 value) {
    // The TIFF part takes 26 bytes: 8 of header, 2 for the entry count, 12 for the entry and 4 for
    // the next directory's offset. Behind the 6-byte signature the count is therefore at 6 + 8 and
    // the tag at 6 + 10.
    QByteArray tiff;
    const auto u16 = [&](quint16 v) {
        bigEndian ? tiff.append(char(v >> 8)).append(char(v & 0xFF))
                  : tiff.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto u32 = [&](quint32 v) {
        bigEndian ? (u16(quint16(v >> 16)), u16(quint16(v)))
                  : (u16(quint16(v)), u16(quint16(v >> 16)));
    };
    tiff.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    u16(1);
    u16(tag);
    u16(type);
    u32(count);
    // A 16-bit value fills the first two bytes of the 4-byte value field in both byte orders, so
    // the padding follows it.
    u16(value);
    u16(0);
    u32(0);
    return QByteArray("Exif\0\0", 6) + tiff;
}

}  // namespace

// Two results mean no rotation to apply: 1 for an EXIF block without a usable orientation, 0 for a
// payload that is no EXIF block.
void PictureGeometryTest::exif_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("orientation");
    for (int value = 1; value <= 8; ++value) {
        QTest::addRow("big endian %d", value)
            << ExifPayload(true, 0x0112, 3, 1, quint16(value)) << value;
    }
    QTest::newRow("little endian 6") << ExifPayload(false, 0x0112, 3, 1, 6) << 6;
    QTest::newRow("value 0 is as stored") << ExifPayload(true, 0x0112, 3, 1, 0) << 1;
    QTest::newRow("value 9 is as stored") << ExifPayload(true, 0x0112, 3, 1, 9) << 1;
    QTest::newRow("wrong type") << ExifPayload(true, 0x0112, 4, 1, 6) << 1;
    QTest::newRow("other tag") << ExifPayload(true, 0x0110, 3, 1, 6) << 1;
    // 20 bytes hold the signature, header, entry count, tag and type; the entry's own count and
    // its value are gone.
    QTest::newRow("cut inside the entry") << ExifPayload(true, 0x0112, 3, 1, 6).left(20) << 1;
    QByteArray farDirectory = ExifPayload(true, 0x0112, 3, 1, 6);
    farDirectory[6 + 4] = char(0x7F);  // IFD0 offset far beyond the end
    QTest::newRow("directory beyond the end") << farDirectory << 1;
    QByteArray manyEntries = ExifPayload(true, 0x0112, 3, 1, 6);
    manyEntries[6 + 8] = char(0xFF);  // 65000+ entries claimed, one present
    manyEntries[6 + 9] = char(0xF0);
    // The tag becomes 0x0101, so the search must go past the one real entry and meet the end of
    // the data.
    manyEntries[6 + 11] = char(0x01);  // and the first is not the orientation
    QTest::newRow("entry count beyond the end") << manyEntries << 1;
    QTest::newRow("bad byte order") << QByteArray("Exif\0\0XX\0*\0\0\0\x08", 14) << 1;
    QTest::newRow("only the signature") << QByteArray("Exif\0\0", 6) << 1;
    QTest::newRow("XMP is no EXIF block") << QByteArray("http://ns.adobe.com/xap/1.0/\0") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void PictureGeometryTest::exif() {
    QFETCH(QByteArray, payload);
    QFETCH(int, orientation);
    QCOMPARE(ExifOrientation(reinterpret_cast<const unsigned char*>(payload.constData()),
                             std::size_t(payload.size())),
             orientation);
}

QTEST_GUILESS_MAIN(PictureGeometryTest)
#include "picture_geometry_test.moc"
