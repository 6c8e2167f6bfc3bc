/*
 * Runs the picture command of ewz as a separate process and checks its exit code, its error text
 * and the file it leaves behind. Gradient builds JPEG input in memory, and the helpers after it
 * patch bytes or repeat scans to get files that are damaged, unsupported or too costly to read.
 * Each data row works in a temporary folder of its own, so an out.jpg left by one row can't
 * mislead the next. Exit code 0 goes with the codec's own output, 1 with a refused file or path, 2
 * with a wrong number of arguments.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "FileSystemChecks.h"
#include "picture/PictureCodec.h"

class PictureCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there.
    void writesThePictureAsTheProgramMakesIt_data();
    void writesThePictureAsTheProgramMakesIt();
    void failures_data();
    void failures();
    void pathsThatAreNoFiles_data();
    void pathsThatAreNoFiles();

private:
    // Replaced by init before each row; dropping the old object deletes the folder of the row
    // before.
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// A run that has not ended after ten seconds is taken for one that waits on a pipe or a device.
EwzRun RunPicture(const QStringList& arguments) {
    return RunEwz(arguments, {}, {}, EwzStreams::Separate, std::chrono::seconds(10));
}

QByteArray Gradient(int width, int height, bool progressive) {
    // The cast comes first so that the whole product is computed in size_t, not int. With three
    // bytes a pixel, 800 x 600 takes 1,440,000 bytes.
    RgbPicture picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // The values climb by 4 or 5 and wrap at 256: i = 57 gives 252, i = 58 gives 256, which is
        // stored as 0.
        picture.pixels[i] = static_cast<unsigned char>(i * 31 / 7);
    }
    return EncodePictureJpeg(picture, progressive);
}

// The file with its first frame marker changed to another one.
QByteArray WithFrameMarker(QByteArray jpeg, char marker) {
    // The jpeg must be baseline. Without an FF C0 marker indexOf returns -1, and the byte
    // overwritten would be the first of the file.
    jpeg[jpeg.indexOf("\xff\xc0") + 1] = marker;
    return jpeg;
}

// A progressive file whose header declares 400 megapixels and whose last scan is repeated until it
// has 379: the measure of its work refuses it before a single scan is decoded.
QByteArray CostlyProgression() {
    QByteArray jpeg = Gradient(64, 64, true);
    const qsizetype sof = jpeg.indexOf("\xff\xc2");
    for (int i = 5; i <= 8; ++i) {
        // Height is at offsets 5 and 6 from the marker and width at 7 and 8, high byte first: 78 *
        // 256 + 32 = 20000 for each. The scans still hold data for 64 x 64 only.
        jpeg[sof + i] = char(i % 2 == 1 ? 20000 >> 8 : 20000 & 0xFF);
    }
    const qsizetype lastScan = jpeg.lastIndexOf("\xff\xda");
    // From the last scan's header up to, but not including, the two-byte end marker. Inside coded
    // data an FF byte is followed by 00, so the search can't stop at a false marker there.
    const QByteArray scan = jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
    jpeg.chop(2);
    // The count starts at the ten scans the encoder's progression already has; 369 copies bring it
    // to 379, the number the expected message names. The end marker was cut off first and is put
    // back after the last copy.
    for (int scans = 10; scans < 379; ++scans) {
        jpeg += scan;
    }
    return jpeg + "\xff\xd9";
}

// A picture whose first Huffman table claims more codes than a table can hold.
QByteArray DamagedHuffmanTable() {
    QByteArray jpeg = Gradient(60, 40, false);
    const qsizetype table = jpeg.indexOf("\xff\xc4");
    // After the marker come two length bytes and one table id, then sixteen counts, one for each
    // code length, at offsets 5 to 20. Sixteen times 64 claims 1024 codes, where a table holds at
    // most 256.
    for (int i = 5; i < 21; ++i) {
        jpeg[table + i] = char(0x40);
    }
    return jpeg;
}

// False if the file can't be opened or takes fewer bytes than given. Empty input is no failure: it
// leaves an empty file, as in the row with the missing input.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, so a comparison with a real picture fails for a
// missing output too.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

void PictureCommandTest::init() {
    // Qt Test calls init before every data row, not just once for each test function.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void PictureCommandTest::writesThePictureAsTheProgramMakesIt_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("baseline 800x600") << Gradient(800, 600, false);
    QTest::newRow("progressive 333x1000") << Gradient(333, 1000, true);
    QTest::newRow("small picture kept") << Gradient(40, 30, false);
}

void PictureCommandTest::writesThePictureAsTheProgramMakesIt() {
    QFETCH(QByteArray, input);
    const QString in = m_folder->filePath(QStringLiteral("in.jpg"));
    const QString out = m_folder->filePath(QStringLiteral("out.jpg"));
    QVERIFY(Write(in, input));
    // Something must already stand at the output path, or the row would not show that the command
    // overwrites it.
    QVERIFY(Write(out, "an older file is replaced"));
    const EwzRun run = RunPicture({QStringLiteral("picture"), in, out});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    PictureDecoder decoder(input, QStringLiteral("in.jpg"));
    // The expected bytes come from the codec called in this process on the same input, so the
    // command must match it byte for byte, not just give a readable picture.
    QCOMPARE(Read(out), PreparePicture(decoder).jpeg);
}

void PictureCommandTest::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // Rows are built before init has made their folder, so paths are written as marks that
    // failures() replaces.
    const QString in = QStringLiteral("$in");
    const QString out = QStringLiteral("$out");
    QTest::newRow("text named .jpg")
        << QStringList{QStringLiteral("picture"), in, out} << QByteArray("not a picture\n") << 1
        << QStringLiteral("Файл «$in» не является изображением JPEG.\n");
    // Here, as in the rows for the output folder and for usage, err is only a part of the message;
    // failures() looks for it anywhere in the error output.
    QTest::newRow("truncated") << QStringList{QStringLiteral("picture"), in, out}
                               << Gradient(600, 400, false).left(700) << 1
                               << QStringLiteral("обрывается");
    QTest::newRow("missing input")
        << QStringList{QStringLiteral("picture"), QStringLiteral("$missing"), out} << QByteArray()
        << 1 << QStringLiteral("Не удается открыть файл изображения «$missing»: файл не найден.\n");
    QTest::newRow("damaged Huffman table")
        << QStringList{QStringLiteral("picture"), in, out} << DamagedHuffmanTable() << 1
        << QStringLiteral(
               "Файл изображения «$in» повреждён, изображение не удается прочитать "
               "(Bogus Huffman table definition)\n");
    const QString unsupported = QStringLiteral(
        "Изображение «$in» записано в разновидности JPEG, "
        "которую программа не читает: ");
    // Only the marker byte differs from a readable baseline file, so the refusal must rest on the
    // kind of frame it announces.
    QTest::newRow("lossless") << QStringList{QStringLiteral("picture"), in, out}
                              << WithFrameMarker(Gradient(60, 40, false), char(0xC3)) << 1
                              << unsupported + QStringLiteral("сжатие без потерь.\n");
    QTest::newRow("hierarchical") << QStringList{QStringLiteral("picture"), in, out}
                                  << WithFrameMarker(Gradient(60, 40, false), char(0xC5)) << 1
                                  << unsupported + QStringLiteral("иерархическое сжатие.\n");
    QTest::newRow("379 scans over 400 megapixels")
        << QStringList{QStringLiteral("picture"), in, out} << CostlyProgression() << 1
        << QStringLiteral(
               "Изображение «$in» слишком трудоёмко для чтения: 20000 × 20000 точек "
               "записаны в 379 проходах JPEG, и чтение заняло бы слишком много "
               "времени.\n");
    // $nowhere becomes no/out.jpg, and nothing creates the folder no.
    QTest::newRow("output folder missing")
        << QStringList{QStringLiteral("picture"), in, QStringLiteral("$nowhere")}
        << Gradient(10, 10, false) << 1 << QStringLiteral("Не удается создать файл");
    QTest::newRow("one argument") << QStringList{QStringLiteral("picture"), in}
                                  << Gradient(10, 10, false) << 2
                                  << QStringLiteral("Использование:");
    QTest::newRow("three arguments")
        << QStringList{QStringLiteral("picture"), in, out, out} << Gradient(10, 10, false) << 2
        << QStringLiteral("Использование:");
}

void PictureCommandTest::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const QString in = m_folder->filePath(QStringLiteral("in.jpg"));
    QVERIFY(Write(in, input));
    for (QString& argument : arguments) {
        // The arguments keep Qt's forward slashes; only the expected message below is turned to
        // the system's separators.
        argument.replace(QLatin1String("$in"), in)
            .replace(QLatin1String("$out"), m_folder->filePath(QStringLiteral("out.jpg")))
            .replace(QLatin1String("$missing"), m_folder->filePath(QStringLiteral("none.jpg")))
            .replace(QLatin1String("$nowhere"), m_folder->filePath(QStringLiteral("no/out.jpg")));
    }
    // Messages name files as the system writes paths.
    err.replace(QLatin1String("$in"), QDir::toNativeSeparators(in))
        .replace(QLatin1String("$missing"),
                 QDir::toNativeSeparators(m_folder->filePath(QStringLiteral("none.jpg"))));
    const EwzRun run = RunPicture(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
    // A refused picture must leave no output, not even a part of one. The fresh folder of each row
    // makes this check meaningful.
    if (exitCode == 1) {
        QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("out.jpg"))));
    }
}

// A pipe or a device named like a picture neither blocks the command nor is replaced by its output.
void PictureCommandTest::pathsThatAreNoFiles_data() {
    QTest::addColumn<bool>("asInput");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString pipe = QStringLiteral("это не файл, а именованный канал");
    const QString folder = QStringLiteral("это папка, а не файл");
    const QString device = QStringLiteral("это не файл, а устройство");
    QTest::newRow("input: named pipe") << true << QStringLiteral("pipe") << pipe;
    QTest::newRow("input: folder") << true << QStringLiteral("folder") << folder;
    QTest::newRow("input: device") << true << QStringLiteral("device") << device;
    QTest::newRow("output: named pipe") << false << QStringLiteral("pipe") << pipe;
    QTest::newRow("output: folder") << false << QStringLiteral("folder") << folder;
    QTest::newRow("output: device") << false << QStringLiteral("device") << device;
}

void PictureCommandTest::pathsThatAreNoFiles() {
    QFETCH(bool, asInput);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString node = m_folder->filePath(QStringLiteral("node.jpg"));
    const QString picture = m_folder->filePath(QStringLiteral("in.jpg"));
    // Needed only by the output rows, where a good picture makes the node the sole reason to fail.
    QVERIFY(Write(picture, Gradient(60, 40, false)));
    // MakeNode returns an empty string on success, otherwise the reason why this kind can't be
    // made here; then just this row is skipped.
    const QString whyNot = MakeNode(kind, node);
    if (!whyNot.isEmpty()) {
        QSKIP(qPrintable(whyNot));
    }
    // Taken before the run and compared after it, so a node that was replaced, and not merely
    // refused, is noticed.
    const QString before = NodeState(node);

    const EwzRun run = asInput ? RunPicture({QStringLiteral("picture"), node,
                                             m_folder->filePath(QStringLiteral("out.jpg"))})
                               : RunPicture({QStringLiteral("picture"), picture, node});
    QCOMPARE(run.exitCode, 1);
    // Both values go to one arg call, so a percent sign in the path can't be taken for the place
    // of the reason.
    const QString expected =
        (asInput ? QStringLiteral("Не удается открыть файл изображения «%1»: %2.\n")
                 : QStringLiteral("Не удается создать файл «%1»: %2.\n"))
            .arg(QDir::toNativeSeparators(node), reason);
    QCOMPARE(QString::fromUtf8(run.err), expected);
    QCOMPARE(NodeState(node), before);
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("out.jpg"))));
}

// The main it defines starts a QCoreApplication, so the test needs no display. The .moc file
// follows because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(PictureCommandTest)
#include "picture_command_test.moc"
