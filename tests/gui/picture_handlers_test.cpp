/*
 * Drives the passport window's add and delete picture buttons and checks what a click leaves
 * behind. A test writes a JPEG to a temporary folder, queues its path as the answer of the
 * scripted file dialog and clicks; the results are then read from the window's controls, the
 * preview file on disk and the messages the platform recorded. Pictures are generated in memory,
 * and the damaged ones are made by altering the bytes of a good one. Tests share no state, because
 * the folder, platform and window are built anew before a test and dropped after it.
 */
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationTitle.h"
#include "Base64.h"
#include "FieldColours.h"
#include "FileSystemChecks.h"
#include "FindControl.h"
#include "PassportWindowFixture.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"
#include "TestFiles.h"
#include "WorkingFolder.h"
#include "picture/PictureCodec.h"

namespace {

// A picture whose every row and column differs, so that a wrong sample shows.
RgbPicture Pattern(int width, int height) {
    // Rows are packed at three bytes a pixel with no padding, the layout ToImage relies on. The
    // cast comes first so that the product is computed in std::size_t and not in int.
    RgbPicture picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &picture.pixels[(std::size_t(y) * width + x) * 3];
            // The divisor is kept at 1 or more so that a picture one pixel wide or high does not
            // divide by zero: in 1000x1 the only row gives 0 * 255 / 1 = 0. At width 600 the last
            // column gives 599 * 255 / 599 = 255.
            pixel[0] = static_cast<unsigned char>(x * 255 / std::max(1, width - 1));
            pixel[1] = static_cast<unsigned char>(y * 255 / std::max(1, height - 1));
            // The cast keeps the low eight bits: x = 5, y = 3 gives 6 * 37 = 222, while x = 7, y =
            // 0 gives 259, stored as 3.
            pixel[2] = static_cast<unsigned char>((x ^ y) * 37);
        }
    }
    return picture;
}

// The default has to stay baseline: badFiles_data looks for the FF C0 frame marker, and a
// progressive file carries FF C2 instead.
QByteArray PatternJpeg(int width, int height, bool progressive = false) {
    return EncodePictureJpeg(Pattern(width, height), progressive);
}

QImage ToImage(const RgbPicture& picture) {
    // The stride is passed because QImage otherwise expects rows padded to four bytes: a row 50
    // pixels wide has 150 bytes here, not 152. This constructor only borrows the buffer, so copy()
    // is needed for the image to outlive the picture, which may be a temporary.
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                  QImage::Format_RGB888)
        .copy();
}

// An image without pixels also counts as white, so callers must check the size first.
bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// QObject has to be the first base, as moc requires.
class PictureHandlersTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // These controls belong to the window. init() looks them up again for the new window, and they
    // dangle once cleanup() has destroyed it.
    QLabel* m_picture = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QLineEdit* m_caption = nullptr;
    QLineEdit* m_base64 = nullptr;

    QString WriteInput(const QString& name, const QByteArray& bytes) {
        QString path = m_folder->filePath(name);
        WriteAll(path, bytes);
        return path;
    }

    QString PreviewPicturePath() const {
        // The parts are joined without a separator, so previewFolder must end in a slash. It is
        // read at the time of the call, so a test that changes the folder gets the new path.
        return m_platform.previewFolder + QLatin1String(kPreviewPictureName);
    }

    // Chooses the file in the dialog and clicks "Добавить".
    void Add(const QString& path) {
        // The answer is queued before the click because click() runs the handler before it
        // returns. A disabled button ignores click(), so a test that already shows a picture must
        // delete it before adding another.
        m_platform.openFileAnswers.push_back(path);
        m_add->click();
    }

    // This is not the negation of PicturePresent(): if only some of the controls have switched,
    // both return false.
    bool PictureAbsent() const {
        return m_add->isEnabled() && !m_delete->isEnabled() && !m_caption->isEnabled() &&
               FieldColourOf(m_caption) == FieldColour::MenuBar;
    }
    bool PicturePresent() const {
        return !m_add->isEnabled() && m_delete->isEnabled() && m_caption->isEnabled() &&
               FieldColourOf(m_caption) == FieldColour::Window;
    }
    QString LastMessage() const {
        return m_platform.messages.empty() ? QString() : m_platform.messages.back().message.text;
    }

private Q_SLOTS:
    // QTest finds init and cleanup by name and runs them around every test function and every data
    // row. A slot ending in _data supplies the rows for the slot of the same name.
    void init();
    void cleanup();
    void cancelChangesNothing();
    void addShowsTheScaledPicture_data();
    void addShowsTheScaledPicture();
    void addThenDelete();
    void secondSmallerPictureAfterDelete();
    void badFiles_data();
    void badFiles();
    void previewFileCannotBeWritten();
    void pipesAreNeitherReadNorReplaced();
};

void PictureHandlersTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("preview")));
    // Assigning a new platform drops the answers and messages left by the previous test. The
    // window is created afterwards on this same object, so later changes to m_platform reach it.
    m_platform = ScriptedPlatform();
    m_platform.previewFolder = m_folder->filePath(QStringLiteral("preview")) + QLatin1Char('/');
    m_window = std::make_unique<TPasport>(m_platform);
    m_picture = Control<QLabel>("WorkImg");
    m_add = Control<QPushButton>("AddImg");
    m_delete = Control<QPushButton>("DelImg");
    m_caption = Control<QLineEdit>("WorkImgSign");
    m_base64 = Control<QLineEdit>("ImgBase64");
}

void PictureHandlersTest::cleanup() {
    m_window.reset();
    m_folder.reset();
}

void PictureHandlersTest::cancelChangesNothing() {
    const QImage before = m_picture->pixmap().toImage();
    // No answer was queued, which stands for the user cancelling the dialog.
    m_add->click();
    QCOMPARE(m_platform.openFileRequests.size(), std::size_t(1));
    QCOMPARE(m_platform.openFileRequests[0].filter,
             QStringLiteral("JPEG Image File (*.jpg;*.jpeg) (*.jpg *.jpeg)"));
    QVERIFY(PictureAbsent());
    QCOMPARE(m_picture->geometry(), QRect(23, 30, 300, 300));
    QCOMPARE(m_picture->pixmap().toImage(), before);
    QCOMPARE(m_base64->text(), QStringLiteral("Base64"));
    QVERIFY(m_platform.messages.empty());
    QVERIFY(!QFile::exists(PreviewPicturePath()));
}

void PictureHandlersTest::addShowsTheScaledPicture_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("shown");
    // Pictures are fitted into 300 x 300 with their proportions kept: 600x400 is halved to
    // 300x200. For 1000x1 the height would be 0.3 and is held at 1, and 120x80 already fits, so it
    // is not enlarged.
    QTest::newRow("600x400") << PatternJpeg(600, 400) << QSize(300, 200);
    QTest::newRow("400x600 progressive") << PatternJpeg(400, 600, true) << QSize(200, 300);
    QTest::newRow("1000x1") << PatternJpeg(1000, 1) << QSize(300, 1);
    QTest::newRow("120x80 in the top-left corner") << PatternJpeg(120, 80) << QSize(120, 80);
}

void PictureHandlersTest::addShowsTheScaledPicture() {
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, shown);
    m_caption->setText(QStringLiteral("typed before"));
    const QString input = WriteInput(QStringLiteral("chosen.jpg"), jpeg);
    Add(input);

    QVERIFY2(m_platform.messages.empty(), qPrintable(LastMessage()));
    QVERIFY(PicturePresent());
    QCOMPARE(m_caption->text(), QStringLiteral("typed before"));
    QCOMPARE(m_picture->geometry(), QRect(QPoint(23, 30), shown));
    QCOMPARE(m_picture->pixmap().size(), shown);

    // The window shows, writes and embeds what ewz picture makes of the same file.
    PictureDecoder decoder(input);
    const PreparedPicture expected = PreparePicture(decoder);
    // Images of different formats do not compare equal, so the pixmap's own format is converted to
    // that of ToImage first.
    QCOMPARE(m_picture->pixmap().toImage().convertToFormat(QImage::Format_RGB888),
             ToImage(expected.picture));
    QFile written(PreviewPicturePath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray file = written.readAll();
    QCOMPARE(file, expected.jpeg);
    const QByteArray text = Base64EncodeToBytes(file, kPictureBase64GroupsPerLine);
    QCOMPARE(m_base64->text().toLatin1(), text);
    // The first line break stands after 76 characters, which is 19 Base64 groups of four. Shorter
    // text may have no break to find.
    if (text.size() > 77) {
        QCOMPARE(m_base64->text().indexOf(QLatin1Char('\n')), 76);
    }
}

void PictureHandlersTest::addThenDelete() {
    m_caption->setText(QStringLiteral("подпись"));
    Add(WriteInput(QStringLiteral("a.jpg"), PatternJpeg(640, 480)));
    QVERIFY(PicturePresent());
    m_delete->click();

    QVERIFY(PictureAbsent());
    QCOMPARE(m_caption->text(), QString());
    QCOMPARE(m_base64->text(), QString());
    QCOMPARE(m_picture->geometry(), QRect(23, 30, 300, 300));
    const QImage surface = m_picture->pixmap().toImage();
    // The size is checked first because AllWhite would accept an empty image.
    QCOMPARE(surface.size(), QSize(300, 300));
    QVERIFY2(AllWhite(surface), "the area is not plain white: the hint or the picture remains");
    QVERIFY(QFile::exists(PreviewPicturePath()));  // left in place
    QVERIFY(m_platform.messages.empty());
}

void PictureHandlersTest::secondSmallerPictureAfterDelete() {
    Add(WriteInput(QStringLiteral("big.jpg"), PatternJpeg(900, 900)));
    const QString first = m_base64->text();
    m_delete->click();
    Add(WriteInput(QStringLiteral("small.jpg"), PatternJpeg(20, 10)));

    QVERIFY(PicturePresent());
    QCOMPARE(m_picture->geometry(), QRect(23, 30, 20, 10));
    QFile written(PreviewPicturePath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The field is compared with the whole file on disk, so bytes left over from the larger
    // picture would show as a difference.
    QCOMPARE(m_base64->text().toLatin1(),
             Base64EncodeToBytes(written.readAll(), kPictureBase64GroupsPerLine));
    QVERIFY(m_base64->text().size() < first.size());
}

void PictureHandlersTest::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("headerRead");  // the area takes the new size before the data fails
    QTest::addColumn<QString>("message");
    const QByteArray good = PatternJpeg(600, 400);
    const qsizetype sos = good.indexOf("\xff\xda");
    // The two bytes after the FF DA marker hold the segment's length, high byte first, counting
    // themselves. With a length of 12, scan is sos + 14, the first byte of the compressed data.
    const qsizetype scan = sos + 2 + ((uchar(good[sos + 2]) << 8) | uchar(good[sos + 3]));
    QByteArray huge = good;
    const qsizetype sof = good.indexOf("\xff\xc0");
    // After the FF C0 marker come two length bytes and one precision byte, so offsets 5 and 6 hold
    // the height and 7 and 8 the width. Filling them with FF makes both 65535.
    for (int i = 5; i <= 8; ++i) {
        huge[sof + i] = char(0xFF);
    }
    QByteArray garbage = good;
    // The fixed seed gives the same garbage on every run. Unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat quickly. The 500
    // bytes overwritten must lie inside the file.
    unsigned state = 7;
    for (qsizetype i = scan + 100; i < scan + 600; ++i) {
        state = state * 1103515245u + 12345u;
        garbage[i] = char(state >> 24);
    }
    QTest::newRow("zero bytes") << QByteArray() << false << QStringLiteral("пуст");
    QTest::newRow("text named .jpg")
        << QByteArray("просто текст") << false << QStringLiteral("не является изображением JPEG");
    QTest::newRow("65535 x 65535 header") << huge << false << QStringLiteral("слишком велико");
    // The cut falls exactly at the end of the scan header, so the size can be read but not one
    // byte of picture data follows.
    QTest::newRow("truncated after the header")
        << good.left(scan) << true << QStringLiteral("обрывается");
    QTest::newRow("garbage in the scan data") << garbage << true << QStringLiteral("повреждён");
}

void PictureHandlersTest::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, headerRead);
    QFETCH(QString, message);
    const QImage before = m_picture->pixmap().toImage();
    const QString input = WriteInput(QStringLiteral("bad.jpg"), bytes);
    Add(input);

    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    const Platform::Message& box = m_platform.messages[0].message;
    QCOMPARE(box.caption, ApplicationTitle());
    QVERIFY(box.icon == Platform::Icon::Error);
    QVERIFY2(box.text.contains(message), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(input)), qPrintable(box.text));
    QVERIFY(PictureAbsent());
    QCOMPARE(m_base64->text(), QStringLiteral("Base64"));
    QVERIFY(!QFile::exists(PreviewPicturePath()));
    // The rows that get this far are made from the 600x400 picture, so the area has already shrunk
    // to 300x200 when decoding fails, and it stays that way.
    if (headerRead) {
        QCOMPARE(m_picture->geometry(), QRect(23, 30, 300, 200));
        QCOMPARE(m_picture->pixmap().size(), QSize(300, 200));
    } else {
        QCOMPARE(m_picture->geometry(), QRect(23, 30, 300, 300));
        QCOMPARE(m_picture->pixmap().toImage(), before);
    }
    // The user can choose another file at once.
    Add(WriteInput(QStringLiteral("good.jpg"), PatternJpeg(50, 40)));
    QVERIFY(PicturePresent());
    QCOMPARE(m_picture->geometry(), QRect(23, 30, 50, 40));
}

void PictureHandlersTest::previewFileCannotBeWritten() {
    const QString input = WriteInput(QStringLiteral("a.jpg"), PatternJpeg(600, 400));
    PictureDecoder decoder(input);
    const QByteArray expected =
        Base64EncodeToBytes(PreparePicture(decoder).jpeg, kPictureBase64GroupsPerLine);
    // This folder is never created, so writing the preview fails while reading the input still
    // works.
    m_platform.previewFolder = m_folder->filePath(QStringLiteral("missing")) + QLatin1Char('/');
    Add(input);
    QCOMPARE(m_platform.messages.size(), std::size_t(1));
    QVERIFY2(LastMessage().contains(QStringLiteral("Не удается создать файл")),
             qPrintable(LastMessage()));
    // The picture is shown and switched on, and the passport embeds it, not the earlier text.
    QVERIFY(PicturePresent());
    QCOMPARE(m_picture->geometry(), QRect(23, 30, 300, 200));
    QCOMPARE(m_base64->text().toLatin1(), expected);

    // Deleting switches the add button back on. The second attempt must report the failure again
    // and embed the same text.
    m_delete->click();
    Add(input);
    QCOMPARE(m_platform.messages.size(), std::size_t(2));
    QVERIFY(PicturePresent());
    QCOMPARE(m_base64->text().toLatin1(), expected);
}

// A named pipe waits for a writer when it is opened for reading, and a write renamed over it would
// replace it: the handler neither hangs nor changes it.
void PictureHandlersTest::pipesAreNeitherReadNorReplaced() {
    const QString pipe = m_folder->filePath(QStringLiteral("camera.jpg"));
    REQUIRE_SETUP(MakeNode(QStringLiteral("pipe"), pipe));
    Add(pipe);
    QCOMPARE(LastMessage(), QStringLiteral("Не удается открыть файл изображения «%1»: это не файл, "
                                           "а именованный канал.")
                                .arg(pipe));
    QVERIFY(PictureAbsent());

    const QString working = PreviewPicturePath();
    REQUIRE_SETUP(MakeNode(QStringLiteral("pipe"), working));
    // The first failure left the add button enabled, so no delete is needed. This input is an
    // ordinary file, so only the write meets a pipe.
    Add(WriteInput(QStringLiteral("a.jpg"), PatternJpeg(60, 40)));
    QCOMPARE(LastMessage(),
             QStringLiteral("Не удается создать файл «%1»: это не файл, а именованный канал.")
                 .arg(working));
    // Something that exists but is not a file shows that no regular file was renamed over the
    // pipe.
    QVERIFY(QFileInfo(working).exists() && !QFileInfo(working).isFile());
}

// The macro supplies main() with a QApplication, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PictureHandlersTest)
#include "picture_handlers_test.moc"
