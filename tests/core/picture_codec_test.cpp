/*
 * Checks how JPEG pictures are decoded, shrunk and encoded, with files made in memory: a
 * TestJpegSpec describes a picture, MakeTestJpeg turns it into bytes, and PictureDecoder reads
 * them whole, sampled or as a preview. The whole decode is first held against libjpeg's own and
 * then serves as the measure for sampled pixels and previews. Files that must fail are largely
 * made from good ones, by cutting them or by changing header bytes at fixed offsets, and the text
 * of the AppError is compared.
 */
#include <QImage>
#include <QTest>
#include <QTransform>
#include <array>
#include <cmath>

#include "AppError.h"
#include "picture/PictureCodec.h"
#include "picture_test_jpeg.h"

// Lets a TestJpegSpec travel in a QVariant, which the addColumn and QFETCH calls with this type
// need.
Q_DECLARE_METATYPE(TestJpegSpec)

class PictureCodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samplingMatchesFullDecode_data();
    void samplingMatchesFullDecode();
    void previewShowsTheWholePictureSmall_data();
    void previewShowsTheWholePictureSmall();
    void orientation_data();
    void orientation();
    void colours_data();
    void colours();
    void encodedFile_data();
    void encodedFile();
    void noisyPictureOutgrowsTheFirstOutputChunk();
    void missingEndMarker_data();
    void missingEndMarker();
    void badFiles_data();
    void badFiles();
    void costlyProgressionIsRefusedAtTheHeader();
    void photosWithinTheSizeLimitAreRead_data();
    void photosWithinTheSizeLimitAreRead();
};

namespace {

using Sampling = std::vector<std::pair<int, int>>;

// Sets the fields that many rows vary; quality, orientation, restarts and the scan flags keep the
// defaults of TestJpegSpec and are set afterwards where a row needs them.
TestJpegSpec Spec(int width, int height, J_COLOR_SPACE space = JCS_YCbCr, Sampling sampling = {},
                  bool progressive = false) {
    TestJpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourSpace = space;
    spec.sampling = std::move(sampling);
    spec.progressive = progressive;
    return spec;
}

RgbPicture Decode(const QByteArray& jpeg, std::optional<PictureSize> target = {}) {
    PictureDecoder decoder(jpeg, QStringLiteral("test.jpg"));
    return decoder.DecodeSampled(target.value_or(decoder.Size()));
}

// The QImage made first just borrows the pixels, and callers often pass a temporary picture, so
// copy() must take them over before it goes. The line length is given because QImage would
// otherwise expect lines padded to four bytes: 12 instead of 9 for a width of 3.
QImage ToImage(const RgbPicture& picture) {
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                  QImage::Format_RGB888)
        .copy();
}

// The whole picture as libjpeg alone decodes it (accurate integer IDCT, fancy upsampling), with
// CMYK brought to RGB by the program's rule; EXIF orientation is not applied.
RgbPicture DecodeWithLibjpegOnly(const QByteArray& jpeg) {
    TestJpegReader reader(jpeg);
    jpeg_decompress_struct& info = reader.info;
    // libjpeg does not convert CMYK or YCCK to RGB, so such files are taken out as four samples a
    // pixel and reduced to three below. Other files, grayscale among them, are asked for as RGB at
    // once.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    RgbPicture picture{int(info.output_width), int(info.output_height), {}};
    std::vector<unsigned char> row(std::size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            const unsigned char* source = &row[x * std::size_t(info.output_components)];
            // Multiplies the stored colour by the stored black and rounds to the nearest: 200 with
            // a black of 128 gives (25600 + 127) / 255 = 100. Inverted samples make this a plain
            // product, as 255 means no ink in both factors.
            for (int c = 0; c < 3; ++c) {
                // Adobe's CMYK is stored inverted: the sample is 255 minus the ink.
                picture.pixels.push_back(
                    cmyk ? static_cast<unsigned char>((unsigned(source[c]) * source[3] + 127) / 255)
                         : source[c]);
            }
        }
    }
    return picture;
}

// The first pixel where the sampled picture differs from the centre rule over the whole one.
QString FirstMismatch(const RgbPicture& whole, const RgbPicture& sampled) {
    // Takes the source pixel under the centre of the target pixel. With 10 rows shrunk to 3, rows
    // 0, 1 and 2 come from (2y + 1) × 10 / 6 = 1, 5 and 8. The largest index stays below the
    // source size, and at equal sizes the rule gives y itself, so the function also compares two
    // whole pictures. An empty string means no difference.
    for (int y = 0; y < sampled.height; ++y) {
        const int sy = int((2LL * y + 1) * whole.height / (2LL * sampled.height));
        for (int x = 0; x < sampled.width; ++x) {
            const int sx = int((2LL * x + 1) * whole.width / (2LL * sampled.width));
            const auto* a = &sampled.pixels[(std::size_t(y) * sampled.width + x) * 3];
            const auto* b = &whole.pixels[(std::size_t(sy) * whole.width + sx) * 3];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                return QStringLiteral("target (%1, %2) from source (%3, %4)")
                    .arg(x)
                    .arg(y)
                    .arg(sx)
                    .arg(sy);
            }
        }
    }
    return {};
}

}  // namespace

void PictureCodecTest::samplingMatchesFullDecode_data() {
    QTest::addColumn<TestJpegSpec>("spec");
    // A pair holds the horizontal and vertical factor of one component, luminance first. With 2, 2
    // against 1, 1 the chroma has half the width and half the height.
    const Sampling s420{{2, 2}, {1, 1}, {1, 1}};
    const Sampling s422{{2, 1}, {1, 1}, {1, 1}};
    const Sampling s444{{1, 1}, {1, 1}, {1, 1}};
    QTest::newRow("baseline 4:2:0") << Spec(1000, 700, JCS_YCbCr, s420);
    QTest::newRow("baseline 4:2:2") << Spec(700, 1000, JCS_YCbCr, s422);
    QTest::newRow("baseline 4:4:4") << Spec(900, 650, JCS_YCbCr, s444);
    QTest::newRow("baseline 4:1:1") << Spec(901, 333, JCS_YCbCr, {{4, 1}, {1, 1}, {1, 1}});
    QTest::newRow("progressive 4:2:0") << Spec(1000, 700, JCS_YCbCr, s420, true);
    QTest::newRow("progressive 4:4:4") << Spec(640, 960, JCS_YCbCr, s444, true);
    QTest::newRow("grayscale") << Spec(777, 555, JCS_GRAYSCALE);
    QTest::newRow("grayscale progressive") << Spec(555, 777, JCS_GRAYSCALE, {}, true);
    // Layouts where libjpeg-turbo 2.1 returns a stale row after a skip inside a row group.
    QTest::newRow("grayscale 2x2") << Spec(640, 700, JCS_GRAYSCALE, {{2, 2}});
    // At widths of 1 to 4 the halved chroma lines are 1, 1, 2 and 2 samples long, so upsampling
    // has hardly a neighbour to mix in.
    for (int width = 1; width <= 4; ++width) {
        QTest::addRow("4:2:0 %d px wide", width) << Spec(width, 900, JCS_YCbCr, s420);
        QTest::addRow("progressive 4:2:0 %d px wide", width)
            << Spec(width, 900, JCS_YCbCr, s420, true);
    }
    // 901 rows leave the last row group unfilled: groups of 16 rows leave 5 over, and so do the
    // groups of 32 rows at a vertical factor of 4.
    QTest::newRow("1x2 chroma") << Spec(500, 901, JCS_YCbCr, {{1, 2}, {1, 1}, {1, 1}});
    QTest::newRow("1x4 chroma") << Spec(500, 901, JCS_YCbCr, {{1, 4}, {1, 1}, {1, 1}});
    QTest::newRow("1x4 chroma progressive")
        << Spec(500, 901, JCS_YCbCr, {{1, 4}, {1, 1}, {1, 1}}, true);
    QTest::newRow("2x4 chroma") << Spec(333, 901, JCS_YCbCr, {{2, 4}, {1, 1}, {1, 1}});
    QTest::newRow("CMYK") << Spec(640, 480, JCS_CMYK);
    TestJpegSpec arithmetic = Spec(700, 500, JCS_YCbCr, s420);
    arithmetic.arithmetic = true;
    QTest::newRow("arithmetic coding") << arithmetic;
    TestJpegSpec separate = Spec(700, 500, JCS_YCbCr, s420);
    separate.componentScans = true;
    QTest::newRow("one scan a component") << separate;
    QTest::newRow("YCCK 4:2:0") << Spec(640, 480, JCS_YCCK, {{2, 2}, {1, 1}, {1, 1}, {2, 2}});
    TestJpegSpec restarts = Spec(800, 600, JCS_YCbCr, s420);
    restarts.restartRows = 1;
    QTest::newRow("4:2:0 with restart markers") << restarts;
    TestJpegSpec rotated = Spec(640, 400, JCS_YCbCr, s420);
    rotated.orientation = 6;
    QTest::newRow("EXIF rotated") << rotated;
    TestJpegSpec flipped = Spec(640, 400, JCS_YCbCr, s420);
    flipped.orientation = 3;
    QTest::newRow("EXIF upside down") << flipped;
}

// Works in two steps. The whole decode must equal libjpeg's pixel for pixel, which is left out for
// turned files because the reference ignores EXIF. Then each target size is decoded anew and held
// against the whole picture by the centre rule, so skipping rows must not change a pixel that is
// kept.
void PictureCodecTest::samplingMatchesFullDecode() {
    QFETCH(TestJpegSpec, spec);
    const QByteArray jpeg = MakeTestJpeg(spec);
    const RgbPicture whole = Decode(jpeg);
    if (spec.orientation <= 1) {
        const RgbPicture reference = DecodeWithLibjpegOnly(jpeg);
        QVERIFY2(whole.pixels == reference.pixels,
                 qPrintable(FirstMismatch(reference, whole) +
                            QStringLiteral(" differs from libjpeg's own decode")));
    }
    // The fitted size, and heights that start skips at every offset within a row group.
    std::vector<PictureSize> targets{FitPictureSize(whole.width, whole.height)};
    // The width follows from the height as 1 + height % 7 and so stays between 1 and 7: a height
    // of 97 gives 7, one of 150 gives 4. The min() keeps the target no wider than the pictures of
    // 1 to 4 pixels.
    for (const int height : {1, 2, 3, 5, 7, 11, 13, 17, 31, 64, 97, 150, 299}) {
        targets.push_back({std::min(whole.width, 1 + height % 7), std::min(whole.height, height)});
    }
    for (const PictureSize& target : targets) {
        const RgbPicture sampled = Decode(jpeg, target);
        QCOMPARE(sampled.width, target.width);
        QCOMPARE(sampled.height, target.height);
        const QString mismatch = FirstMismatch(whole, sampled);
        QVERIFY2(
            mismatch.isEmpty(),
            qPrintable(
                QStringLiteral("%1 × %2: %3").arg(target.width).arg(target.height).arg(mismatch)));
    }
}

void PictureCodecTest::previewShowsTheWholePictureSmall_data() {
    samplingMatchesFullDecode_data();
}

// The preview is scaled down by libjpeg, so its pixels are averages: on a picture of four flat
// quarters, each quarter of the preview has the colour of the same quarter of the whole picture,
// turned as the picture is.
void PictureCodecTest::previewShowsTheWholePictureSmall() {
    QFETCH(TestJpegSpec, spec);
    const int components = TestJpegInputComponents(spec.colourSpace);
    std::vector<unsigned char> quarters(std::size_t(spec.width) * spec.height * components);
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            // Numbers the quarters 0 and 1 at the top, 2 and 3 at the bottom. The samples are 30,
            // 90, 150 or 210, moved on by one step per component: quarter 0 starts with 30, 90,
            // 150 and quarter 3 with 210, 30, 90. No component has the same value in two quarters,
            // so exchanged quarters show.
            const int quarter = (y * 2 / spec.height) * 2 + x * 2 / spec.width;
            for (int c = 0; c < components; ++c) {
                quarters[(std::size_t(y) * spec.width + x) * components + c] =
                    static_cast<unsigned char>(30 + 60 * ((quarter + c) % 4));
            }
        }
    }
    const QByteArray jpeg = MakeTestJpeg(spec, quarters);
    const QImage whole = ToImage(Decode(jpeg));
    for (const int side : {1, 16, 160, 2000}) {
        PictureDecoder decoder(jpeg, QStringLiteral("test.jpg"));
        const QImage preview = ToImage(decoder.DecodePreview(side));
        QCOMPARE(QSize(preview.width(), preview.height()), [&] {
            const PictureSize fit = FitPictureSize(whole.width(), whole.height(), side);
            return QSize(fit.width, fit.height);
        }());
        // In so small a preview the blended pixels along the borders of the quarters weigh too
        // much for a mean; its size has been checked by then.
        if (preview.width() < 8 || preview.height() < 8) {
            continue;
        }
        const auto meanOf = [](const QImage& image, int quarter) {
            // Halves are rounded down: with a width of 9 the right quarters cover columns 4 to 7,
            // and column 8 is left out. QRect's bottom() and right() still lie inside the area, so
            // the loops include them.
            const QRect area(quarter % 2 * image.width() / 2, quarter / 2 * image.height() / 2,
                             image.width() / 2, image.height() / 2);
            double sum[3] = {};
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    sum[0] += qRed(pixel);
                    sum[1] += qGreen(pixel);
                    sum[2] += qBlue(pixel);
                }
            }
            const double count = double(area.width()) * area.height();
            return std::array<double, 3>{sum[0] / count, sum[1] / count, sum[2] / count};
        };
        for (int quarter = 0; quarter < 4; ++quarter) {
            const auto expected = meanOf(whole, quarter);
            const auto shown = meanOf(preview, quarter);
            for (int c = 0; c < 3; ++c) {
                // The margin of 16 takes up JPEG loss and blending at the borders, while the
                // samples of two quarters lie at least 60 apart.
                QVERIFY2(std::abs(expected[c] - shown[c]) < 16,
                         qPrintable(QStringLiteral("side %1, quarter %2, channel %3: %4 for %5")
                                        .arg(side)
                                        .arg(quarter)
                                        .arg(c)
                                        .arg(shown[c])
                                        .arg(expected[c])));
            }
        }
    }
}

// Writes an EXIF value as a turn followed by a mirroring, in this order. For 5, the clockwise turn
// takes (x, y) to (h - 1 - y, x), and mirroring left to right makes that (y, x), the transposed
// picture.
void PictureCodecTest::orientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    const QTransform none;
    const QTransform clockwise = QTransform().rotate(90);
    QTest::newRow("1 as stored") << 1 << none << false << false;
    QTest::newRow("2 mirrored") << 2 << none << true << false;
    QTest::newRow("3 upside down") << 3 << QTransform().rotate(180) << false << false;
    QTest::newRow("4 flipped") << 4 << none << false << true;
    QTest::newRow("5 transposed") << 5 << clockwise << true << false;
    QTest::newRow("6 turned right") << 6 << clockwise << false << false;
    QTest::newRow("7 transversed") << 7 << clockwise << false << true;
    QTest::newRow("8 turned left") << 8 << QTransform().rotate(270) << false << false;
}

void PictureCodecTest::orientation() {
    QFETCH(int, orientation);
    QFETCH(QTransform, transform);
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    TestJpegSpec spec = Spec(48, 32);
    // Decoded before the orientation is set, to have the pixels as stored. The second file is made
    // from the same description with just the orientation changed, so the last comparison can be
    // exact. For 5 to 8 Size() must be 32 × 48 while StoredSize() stays 48 × 32.
    const QImage stored = ToImage(Decode(MakeTestJpeg(spec)));
    spec.orientation = orientation;
    const QByteArray jpeg = MakeTestJpeg(spec);
    PictureDecoder decoder(jpeg, QStringLiteral("test.jpg"));
    QCOMPARE(decoder.Orientation(), orientation);
    QCOMPARE(decoder.StoredSize(), (PictureSize{48, 32}));
    const QImage expected = stored.transformed(transform).mirrored(mirrorX, mirrorY);
    QCOMPARE(decoder.Size(), (PictureSize{expected.width(), expected.height()}));
    QCOMPARE(ToImage(decoder.DecodeSampled(decoder.Size())), expected);
}

void PictureCodecTest::colours_data() {
    QTest::addColumn<TestJpegSpec>("spec");
    QTest::addColumn<QByteArray>("samples");  // one pixel, repeated over the picture
    QTest::addColumn<QColor>("expected");
    TestJpegSpec gray = Spec(16, 16, JCS_GRAYSCALE);
    TestJpegSpec cmyk = Spec(16, 16, JCS_CMYK);
    TestJpegSpec ycck = Spec(16, 16, JCS_YCCK);
    TestJpegSpec rgb = Spec(16, 16, JCS_RGB);
    TestJpegSpec ycc = Spec(16, 16, JCS_YCbCr);
    // Adobe's CMYK is stored inverted: 255 means no ink.
    QTest::newRow("grayscale") << gray << QByteArray("\x4d") << QColor(77, 77, 77);
    // The length is passed because a literal with zero bytes would end at the first of them. A
    // colour is the product with black: the dark blue row gives 255 × 128 / 255 = 128 in blue and
    // 0 elsewhere.
    QTest::newRow("CMYK red") << cmyk << QByteArray("\xff\x00\x00\xff", 4) << QColor(255, 0, 0);
    QTest::newRow("CMYK cyan half")
        << cmyk << QByteArray("\x80\xff\xff\xff", 4) << QColor(128, 255, 255);
    QTest::newRow("CMYK half black")
        << cmyk << QByteArray("\xff\xff\xff\x80", 4) << QColor(128, 128, 128);
    QTest::newRow("YCCK green") << ycck << QByteArray("\x00\xff\x00\xff", 4) << QColor(0, 255, 0);
    QTest::newRow("YCCK dark blue")
        << ycck << QByteArray("\x00\x00\xff\x80", 4) << QColor(0, 0, 128);
    QTest::newRow("RGB file") << rgb << QByteArray("\xc8\x64\x32") << QColor(200, 100, 50);
    QTest::newRow("YCbCr file") << ycc << QByteArray("\xc8\x64\x32") << QColor(200, 100, 50);
}

void PictureCodecTest::colours() {
    QFETCH(TestJpegSpec, spec);
    QFETCH(QByteArray, samples);
    QFETCH(QColor, expected);
    // The highest quality and a flat picture keep the loss within the 2 steps allowed. The pixel
    // looked at is (8, 8), and its offset holds for pictures 16 wide, as the rows make them.
    spec.quality = 100;
    std::vector<unsigned char> flat;
    for (int i = 0; i < spec.width * spec.height; ++i) {
        flat.insert(flat.end(), samples.begin(), samples.end());
    }
    const RgbPicture picture = Decode(MakeTestJpeg(spec, flat));
    const unsigned char* middle = &picture.pixels[(8 * 16 + 8) * 3];
    const QColor actual(middle[0], middle[1], middle[2]);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    QVERIFY2(near(actual.red(), expected.red()) && near(actual.green(), expected.green()) &&
                 near(actual.blue(), expected.blue()),
             qPrintable(actual.name() + QStringLiteral(" instead of ") + expected.name()));
}

void PictureCodecTest::encodedFile_data() {
    QTest::addColumn<TestJpegSpec>("spec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The expected sizes have no side above 300: 600 × 400 is halved, 120 × 80 stays as it is, and
    // a height of 1 stays 1 where plain scaling would leave 0.3.
    QTest::newRow("baseline stays baseline") << Spec(600, 400) << 300 << 200;
    QTest::newRow("progressive stays progressive")
        << Spec(400, 600, JCS_YCbCr, {}, true) << 200 << 300;
    QTest::newRow("small progressive kept") << Spec(120, 80, JCS_YCbCr, {}, true) << 120 << 80;
    QTest::newRow("grayscale becomes colour") << Spec(301, 300, JCS_GRAYSCALE) << 300 << 300;
    QTest::newRow("CMYK becomes colour") << Spec(1000, 1, JCS_CMYK) << 300 << 1;
}

// Looks at the structure of the prepared JPEG. Progressive coding follows the source, while colour
// and sampling do not: grayscale and CMYK also end as three components with the chroma halved, and
// the quantisation tables must be libjpeg's for 90.
void PictureCodecTest::encodedFile() {
    QFETCH(TestJpegSpec, spec);
    QFETCH(int, width);
    QFETCH(int, height);
    PictureDecoder decoder(MakeTestJpeg(spec), QStringLiteral("test.jpg"));
    const PreparedPicture prepared = PreparePicture(decoder);
    QCOMPARE(prepared.picture.width, width);
    QCOMPARE(prepared.picture.height, height);

    const TestJpegFacts facts = ReadTestJpegFacts(prepared.jpeg);
    QCOMPARE(facts.progressive, spec.progressive);
    QCOMPARE(facts.components, 3);
    QCOMPARE(facts.sampling, (Sampling{{2, 2}, {1, 1}, {1, 1}}));  // libjpeg's default
    const auto [luminance, chrominance] = LibjpegTablesAt(90);
    QCOMPARE(facts.luminanceTable, luminance);
    QCOMPARE(facts.chrominanceTable, chrominance);
    // The file holds the sampled picture: decoding it gives it back up to JPEG's loss.
    PictureDecoder reread(prepared.jpeg, QStringLiteral("out.jpg"));
    QCOMPARE(reread.Size(), (PictureSize{width, height}));
}

// Times four and wrapped to a byte, the samples jump from one to the next and compress badly: 100
// at i = 10 becomes 410 - 256 = 154. The size check is needed because a file under 64 KB would
// pass without making the output grow, and the end marker shows that the last part was written
// too.
void PictureCodecTest::noisyPictureOutgrowsTheFirstOutputChunk() {
    RgbPicture noise{300, 300, TestJpegSamples(300, 300, 3, 99)};
    for (std::size_t i = 0; i < noise.pixels.size(); ++i) {
        noise.pixels[i] = static_cast<unsigned char>(noise.pixels[i] * 4 + i % 251);
    }
    const QByteArray jpeg = EncodePictureJpeg(noise, false);
    QVERIFY2(jpeg.size() > 64 * 1024, qPrintable(QString::number(jpeg.size())));
    QVERIFY(jpeg.endsWith("\xff\xd9"));
    QCOMPARE(Decode(jpeg).pixels.size(), noise.pixels.size());
}

namespace {

// The offset just past the start-of-scan header, where the entropy-coded data begins.
qsizetype ScanDataOffset(const QByteArray& jpeg) {
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    // The two bytes after the marker hold the length, high byte first, and count themselves but
    // not the marker: a header for three components has 12, so its data starts 14 bytes after sos.
    // The casts keep bytes from 0x80 up from turning negative.
    const int length = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
    return sos + 2 + length;
}

// The file up to its scan-th start-of-scan marker (counted from 1), where that scan would begin.
QByteArray UpToScan(const QByteArray& jpeg, int scan) {
    qsizetype at = -1;
    for (int i = 0; i < scan; ++i) {
        // Entropy-coded data cannot match, as an FF in it is followed by 00 or by a restart
        // marker. The file must have the scan asked for: a failed search gives -1, and the next
        // one would begin at the front again.
        at = jpeg.indexOf("\xff\xda", at + 1);
    }
    return jpeg.left(at);
}

// Changes the size in the frame header and leaves the scans as they are. After the two marker
// bytes come two of length and one of sample precision, so the height is at 5 and the width at 7,
// high byte first: 20000 is 4E 20. C0 marks a baseline frame, C2 a progressive one.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height) {
    qsizetype sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0) {
        sof = jpeg.indexOf("\xff\xc2");
    }
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// The file with its first frame marker changed to another one.
QByteArray WithFrameMarker(QByteArray jpeg, char marker) {
    jpeg[jpeg.indexOf("\xff\xc0") + 1] = marker;
    return jpeg;
}

// A progression of 379 scans, each of them over the whole picture, enlarged in its header to 400
// megapixels: a few kilobytes that would keep the decoder busy for half a minute.
QByteArray CostlyProgression(int width, int height) {
    TestJpegSpec scans = Spec(8, 8, JCS_GRAYSCALE);
    scans.manyScans = true;
    return WithFrameSize(UpToScan(MakeTestJpeg(scans), 380) + "\xff\xd9", width, height);
}

}  // namespace

void PictureCodecTest::missingEndMarker_data() {
    QTest::addColumn<TestJpegSpec>("spec");
    QTest::addColumn<bool>("fitted");  // sampled to the picture area, else decoded whole
    const Sampling s420{{2, 2}, {1, 1}, {1, 1}};
    QTest::newRow("4:2:0 whole") << Spec(200, 120, JCS_YCbCr, s420) << false;
    QTest::newRow("4:2:0 fitted") << Spec(1000, 700, JCS_YCbCr, s420) << true;
    QTest::newRow("4:4:4 fitted") << Spec(640, 481, JCS_YCbCr, {{1, 1}, {1, 1}, {1, 1}}) << true;
    QTest::newRow("grayscale whole") << Spec(77, 55, JCS_GRAYSCALE) << false;
    TestJpegSpec restarts = Spec(800, 600, JCS_YCbCr, s420);
    restarts.restartRows = 1;
    QTest::newRow("restart markers fitted") << restarts << true;
}

// Every viewer shows a baseline file that lacks only its end-of-image marker.
void PictureCodecTest::missingEndMarker() {
    QFETCH(TestJpegSpec, spec);
    QFETCH(bool, fitted);
    const QByteArray whole = MakeTestJpeg(spec);
    // Makes sure that cutting two bytes takes the end marker and nothing else. The row in
    // badFiles_data that cuts six bytes is the other side of this line: there scan data is lost
    // too, and the picture is refused.
    QVERIFY(whole.endsWith("\xff\xd9"));
    const auto prepare = [fitted](const QByteArray& jpeg) {
        PictureDecoder decoder(jpeg, QStringLiteral("test.jpg"));
        const PictureSize size = decoder.Size();
        return decoder.DecodeSampled(fitted ? FitPictureSize(size.width, size.height) : size);
    };
    const RgbPicture expected = prepare(whole);
    try {
        const RgbPicture cut = prepare(whole.chopped(2));
        QCOMPARE(ToImage(cut), ToImage(expected));
    } catch (const AppError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void PictureCodecTest::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = MakeTestJpeg(Spec(200, 120));
    const qsizetype scan = ScanDataOffset(good);

    // The fixed start value gives the same bytes in each run. They replace the scan data from byte
    // 40 to 399 and leave the length alone, so the file is damaged but not short, and another
    // message is due.
    QByteArray garbage = good;
    unsigned state = 7;
    for (qsizetype i = scan + 40; i < scan + 400; ++i) {
        state = state * 1103515245u + 12345u;
        garbage[i] = char(state >> 24);
    }
    QByteArray twelveBit = good;
    twelveBit[good.indexOf("\xff\xc0") + 4] = 12;

    const QByteArray progressive = MakeTestJpeg(Spec(200, 120, JCS_YCbCr, {}, true));
    TestJpegSpec separate = Spec(200, 120);
    separate.componentScans = true;
    TestJpegSpec arithmetic = Spec(200, 120);
    arithmetic.arithmetic = true;
    const QByteArray arithmeticFile = MakeTestJpeg(arithmetic);

    TestJpegSpec scans = Spec(8, 8, JCS_GRAYSCALE);
    scans.manyScans = true;
    QTest::newRow("zero bytes") << QByteArray() << QStringLiteral("пуст");
    QTest::newRow("text named .jpg")
        << QByteArray("Это не картинка\n") << QStringLiteral("не является изображением JPEG");
    QTest::newRow("start marker only") << QByteArray("\xff\xd8") << QStringLiteral("обрывается");
    QTest::newRow("truncated after the header") << good.left(scan) << QStringLiteral("обрывается");
    QTest::newRow("truncated in the middle")
        << good.left(good.size() / 2) << QStringLiteral("обрывается");
    QTest::newRow("last bytes of the scan missing")
        << good.chopped(6) << QStringLiteral("обрывается");
    // Ends where the fourth scan would start, so the three scans present are whole; the decoder
    // has to notice that the progression is unfinished.
    QTest::newRow("progressive cut after its first scans")
        << UpToScan(progressive, 4) << QStringLiteral("обрывается");
    QTest::newRow("progressive cut inside a scan")
        << progressive.left(progressive.size() * 2 / 3) << QStringLiteral("обрывается");
    QTest::newRow("one scan a component, cut after the first")
        << UpToScan(MakeTestJpeg(separate), 2) << QStringLiteral("обрывается");
    QTest::newRow("arithmetic coding, truncated in the middle")
        << arithmeticFile.left(arithmeticFile.size() / 2) << QStringLiteral("обрывается");
    // The sampling of a tall picture needs none of its last two row groups; the file ends a few
    // bytes into them.
    const QByteArray tall = MakeTestJpeg(Spec(300, 10000, JCS_GRAYSCALE));
    // Grayscale is coded in blocks of 8 rows, so 9984 rows are 10000 less two row groups. Sampled
    // to 300 rows, the last one comes from row 599 × 10000 / 600 = 9983, just above the cut: the
    // rows needed are all there, and the file must still be refused.
    const QByteArray upper = MakeTestJpeg(Spec(300, 9984, JCS_GRAYSCALE));
    for (const int extra : {-1, 0, 1, 4, 8}) {
        QTest::addRow("last unsampled rows missing, %d", extra)
            << tall.left(upper.size() + extra) << QStringLiteral("обрывается");
    }
    QTest::newRow("garbage in the scan data") << garbage << QStringLiteral("повреждён");
    QTest::newRow("65535 x 65535 header")
        << WithFrameSize(good, 65535, 65535) << QStringLiteral("слишком велико: 65535 × 65535");
    QTest::newRow("just over 400 megapixels")
        << WithFrameSize(good, 20001, 20000) << QStringLiteral("слишком велико: 20001 × 20000");
    // 20000 × 20000 is exactly the limit and passes, so the error comes from the short scan data;
    // the row before it is one column over and fails by its size.
    QTest::newRow("400 megapixels are read, then found short")
        << WithFrameSize(good.left(scan + 100), 20000, 20000) << QStringLiteral("обрывается");
    const QString unsupported = QStringLiteral(
        "записано в разновидности JPEG, которую программа "
        "не читает: ");
    QTest::newRow("12-bit samples") << twelveBit << unsupported + QStringLiteral("12 бит на цвет");
    QTest::newRow("lossless") << WithFrameMarker(good, char(0xC3))
                              << unsupported + QStringLiteral("сжатие без потерь");
    QTest::newRow("lossless, arithmetic coding")
        << WithFrameMarker(good, char(0xCB)) << unsupported + QStringLiteral("сжатие без потерь");
    QTest::newRow("hierarchical, differential frame")
        << WithFrameMarker(good, char(0xC5))
        << unsupported + QStringLiteral("иерархическое сжатие");
    // Two bytes of start marker, two of segment marker and the 11 the length field counts make 15.
    // The good file follows without its own start marker, and the header met first decides
    // although a baseline frame comes later.
    QTest::newRow("hierarchical, progression header first")
        << QByteArray("\xff\xd8\xff\xde\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00", 15) +
               good.mid(2)
        << unsupported + QStringLiteral("иерархическое сжатие");
    QTest::newRow("JPEG-LS") << QByteArray(
                                    "\xff\xd8\xff\xf7\x00\x0b\x08\x00\x10\x00\x10\x01\x01"
                                    "\x11\x00",
                                    15)
                             << unsupported + QStringLiteral("сжатие без потерь JPEG-LS");
    QTest::newRow("reserved marker")
        << QByteArray("\xff\xd8\xff\x4f\x00\x02", 6) + good.mid(2) << QStringLiteral("повреждён");
    QTest::newRow("379 scans over 400 megapixels")
        << CostlyProgression(20000, 20000)
        << QStringLiteral(
               "слишком трудоёмко для чтения: 20000 × 20000 точек записаны в 379 "
               "проходах JPEG");
    // The picture has just 8 × 8 pixels, so the number of scans is limited for itself, apart from
    // the work they make.
    QTest::newRow("endless progression")
        << MakeTestJpeg(scans) << QStringLiteral("больше 500 проходов");
}

void PictureCodecTest::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The picture-open dialog's preview fails on the same files with the same messages.
    for (const bool preview : {false, true}) {
        try {
            // The name holds place markers to show that it reaches the message as typed and is not
            // filled in by a later arg(). The decoder is made inside the try block because some of
            // the files already fail in the constructor.
            PictureDecoder decoder(bytes, QStringLiteral("bad%1 %2%3.jpg"));
            if (preview) {
                decoder.DecodePreview(160);
            } else {
                PreparePicture(decoder);
            }
            QFAIL(preview ? "no error raised by the preview" : "no error raised");
        } catch (const AppError& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("«bad%1 %2%3.jpg»")),
                     qPrintable(error.message()));
        }
    }
}

void PictureCodecTest::costlyProgressionIsRefusedAtTheHeader() {
    // Nothing is decoded here: the constructor alone has to find the scans too costly and throw.
    QVERIFY_THROWS_EXCEPTION(AppError,
                             PictureDecoder(CostlyProgression(20000, 20000), QStringLiteral("x")));
    // The same scans over a small picture are cheap.
    PictureDecoder small(CostlyProgression(8, 8), QStringLiteral("small.jpg"));
    // 379 scans stay below the 500 allowed, and over 64 pixels they make little work.
    QCOMPARE(PreparePicture(small).picture.width, 8);
}

// The work allowed scales with the largest picture allowed: photos half that size are read in
// every layout, so are progressive 4:2:0 photos of the largest size.
void PictureCodecTest::photosWithinTheSizeLimitAreRead_data() {
    QTest::addColumn<TestJpegSpec>("spec");
    QTest::addColumn<int>("share");  // of the largest picture allowed, in per cent
    const Sampling s444{{1, 1}, {1, 1}, {1, 1}};
    QTest::newRow("baseline 4:4:4") << Spec(640, 480, JCS_YCbCr, s444) << 100;
    QTest::newRow("progressive 4:2:0") << Spec(640, 480, JCS_YCbCr, {}, true) << 100;
    QTest::newRow("progressive 4:4:4") << Spec(640, 480, JCS_YCbCr, s444, true) << 50;
    QTest::newRow("progressive 4:2:0, odd size") << Spec(641, 479, JCS_YCbCr, {}, true) << 50;
    QTest::newRow("progressive grayscale") << Spec(640, 480, JCS_GRAYSCALE, {}, true) << 100;
    QTest::newRow("progressive CMYK") << Spec(640, 480, JCS_CMYK, {}, true) << 25;
    TestJpegSpec arithmetic = Spec(640, 480, JCS_YCbCr, s444, true);
    arithmetic.arithmetic = true;
    QTest::newRow("progressive 4:4:4, arithmetic coding") << arithmetic << 50;
}

void PictureCodecTest::photosWithinTheSizeLimitAreRead() {
    QFETCH(TestJpegSpec, spec);
    QFETCH(int, share);
    try {
        // The last argument lowers the largest size allowed instead of enlarging the picture: 640
        // × 480 is 307200 pixels, so a share of 50 sets the limit to 614400 and one of 25 to
        // 1228800. A small file thus stands in the same proportion to its limit as a huge photo,
        // at little cost in time.
        PictureDecoder decoder(MakeTestJpeg(spec), QStringLiteral("photo.jpg"),
                               qint64(spec.width) * spec.height * 100 / share);
        QCOMPARE(PreparePicture(decoder).picture.width, 300);
    } catch (const AppError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(PictureCodecTest)
#include "picture_codec_test.moc"
