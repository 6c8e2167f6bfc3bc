#include <QBuffer>
#include <QTest>

#include "picture/PictureCost.h"
#include "picture_test_jpeg.h"

Q_DECLARE_METATYPE(TestJpegSpec)

class PictureCostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measured_data();
    void measured();
    void devicePositionIsKept();
};

namespace {

TestJpegSpec Spec(int width, int height, J_COLOR_SPACE space, bool progressive) {
    TestJpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourSpace = space;
    spec.progressive = progressive;
    return spec;
}

JpegCost Measure(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return MeasureJpegCost(buffer);
}

// The file up to its scan-th start-of-scan marker (counted from 1).
QByteArray UpToScan(const QByteArray& jpeg, int scan) {
    qsizetype at = -1;
    for (int i = 0; i < scan; ++i) {
        at = jpeg.indexOf("\xff\xda", at + 1);
    }
    return jpeg.left(at);
}

}  // namespace

void PictureCostTest::measured_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("scans");
    QTest::addColumn<qint64>("coefficients");
    // 64 × 64 in 4:2:0: 4 × 4 MCUs of 16 × 16, so 64 blocks of Y and 16 each of Cb and Cr.
    // libjpeg's progression covers Y in 6 scans and each chroma component in 4.
    const QByteArray progressive = MakeTestJpeg(Spec(64, 64, JCS_YCbCr, true));
    QTest::newRow("baseline: its data bounds its work")
        << MakeTestJpeg(Spec(64, 64, JCS_YCbCr, false)) << 0 << qint64(0);
    QTest::newRow("progressive 4:2:0") << progressive << 10 << qint64((6 * 64 + 8 * 16) * 64);
    QTest::newRow("progressive grayscale, 6 scans")
        << MakeTestJpeg(Spec(64, 64, JCS_GRAYSCALE, true)) << 6 << qint64(6 * 64 * 64);
    // Whole MCUs are counted: 65 × 33 takes 5 × 3 of them.
    QTest::newRow("progressive 4:2:0, partial MCUs")
        << MakeTestJpeg(Spec(65, 33, JCS_YCbCr, true)) << 10 << qint64((6 * 60 + 8 * 15) * 64);
    TestJpegSpec arithmetic = Spec(64, 64, JCS_YCbCr, false);
    arithmetic.arithmetic = true;
    QTest::newRow("sequential, arithmetic coding")
        << MakeTestJpeg(arithmetic) << 1 << qint64(96 * 64);
    // The DC scan of all three, Y's first AC scan, Cr's first AC scan.
    QTest::newRow("progressive, cut after its third scan")
        << UpToScan(progressive, 4) << 3 << qint64((96 + 64 + 16) * 64);
    QTest::newRow("not a JPEG") << QByteArray("GIF89a") << 0 << qint64(0);
    QTest::newRow("empty") << QByteArray() << 0 << qint64(0);
}

void PictureCostTest::measured() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, scans);
    QFETCH(qint64, coefficients);
    const JpegCost cost = Measure(jpeg);
    QCOMPARE(cost.scans, scans);
    QCOMPARE(cost.coefficients, coefficients);
}

void PictureCostTest::devicePositionIsKept() {
    QByteArray jpeg = MakeTestJpeg(Spec(64, 64, JCS_GRAYSCALE, true));
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(100);
    QCOMPARE(MeasureJpegCost(buffer).scans, 6);
    QCOMPARE(buffer.pos(), qint64(100));
}

QTEST_GUILESS_MAIN(PictureCostTest)
#include "picture_cost_test.moc"
