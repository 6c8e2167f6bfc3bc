#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "PictureCodec.h"

class PictureCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void writesThePictureAsTheProgramMakesIt_data();
    void writesThePictureAsTheProgramMakesIt();
    void failures_data();
    void failures();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

struct Run {
    int exitCode = -1;
    QByteArray err;
};

Run RunEwz(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VELMORA_EWZ_PATH), arguments);
    if (!process.waitForStarted() || !process.waitForFinished()) {
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

QByteArray Gradient(int width, int height, bool progressive) {
    RgbPicture picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<unsigned char>(i * 31 / 7);
    }
    return EncodePictureJpeg(picture, progressive);
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

void PictureCommandTest::init() {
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
    QVERIFY(Write(out, "an older file is replaced"));
    const Run run = RunEwz({QStringLiteral("picture"), in, out});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    PictureDecoder decoder(input, QStringLiteral("in.jpg"));
    QCOMPARE(Read(out), PreparePicture(decoder).jpeg);
}

void PictureCommandTest::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    const QString in = QStringLiteral("$in");
    const QString out = QStringLiteral("$out");
    QTest::newRow("text named .jpg")
        << QStringList{QStringLiteral("picture"), in, out} << QByteArray("not a picture\n") << 1
        << QStringLiteral("Файл «$in» не является изображением JPEG.\n");
    QTest::newRow("truncated") << QStringList{QStringLiteral("picture"), in, out}
                               << Gradient(600, 400, false).left(700) << 1
                               << QStringLiteral("обрывается");
    QTest::newRow("missing input")
        << QStringList{QStringLiteral("picture"), QStringLiteral("$missing"), out} << QByteArray()
        << 1 << QStringLiteral("Не удается открыть файл изображения «$missing»");
    QTest::newRow("output folder missing")
        << QStringList{QStringLiteral("picture"), in, QStringLiteral("$nowhere")}
        << Gradient(10, 10, false) << 1 << QStringLiteral("Не удается создать файл");
    QTest::newRow("one argument") << QStringList{QStringLiteral("picture"), in}
                                  << Gradient(10, 10, false) << 2 << QStringLiteral("usage:");
    QTest::newRow("three arguments") << QStringList{QStringLiteral("picture"), in, out, out}
                                     << Gradient(10, 10, false) << 2 << QStringLiteral("usage:");
}

void PictureCommandTest::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const QString in = m_folder->filePath(QStringLiteral("in.jpg"));
    QVERIFY(Write(in, input));
    for (QString& argument : arguments) {
        argument.replace(QLatin1String("$in"), in)
            .replace(QLatin1String("$out"), m_folder->filePath(QStringLiteral("out.jpg")))
            .replace(QLatin1String("$missing"), m_folder->filePath(QStringLiteral("none.jpg")))
            .replace(QLatin1String("$nowhere"), m_folder->filePath(QStringLiteral("no/out.jpg")));
    }
    // Messages name files as the system writes paths.
    err.replace(QLatin1String("$in"), QDir::toNativeSeparators(in))
        .replace(QLatin1String("$missing"),
                 QDir::toNativeSeparators(m_folder->filePath(QStringLiteral("none.jpg"))));
    const Run run = RunEwz(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
    if (exitCode == 1) {
        QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("out.jpg"))));
    }
}

QTEST_GUILESS_MAIN(PictureCommandTest)
#include "picture_command_test.moc"
