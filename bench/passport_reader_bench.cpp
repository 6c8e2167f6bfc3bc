// Times the passport reader on the largest passport the window makes and on a typical one, on one
// thread and on all cores, and, when xmllint is installed, xmllint's schema validation of the same
// file, one process a file, for comparison.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Base64.h"
#include "BenchTiming.h"
#include "ParticipantId.h"
#include "PassportDocument.h"
#include "picture/PictureCodec.h"
#include "reader/PassportReader.h"

namespace {

// The body needs seven digits: 2000000 gives 200-000-0 followed by the check digits, which are
// computed from the digits without hyphens.
QByteArray IdWithCheckDigits(int body) {
    const QByteArray digits = QByteArray::number(body);
    return digits.left(3) + '-' + digits.mid(3, 3) + '-' + digits.mid(6) +
           ParticipantIdCheckDigits(digits);
}

// A linear congruential generator with a fixed start, so every run measures the same picture;
// unsigned overflow simply wraps. Samples come from bits 16 to 23 because the lowest bits of such
// a generator repeat after short periods. The first sample is 198. Noise compresses badly, which
// makes the JPEG large for its dimensions.
RgbPicture Noise(int width, int height) {
    RgbPicture noise{width, height, {}};
    noise.pixels.resize(std::size_t(width) * height * 3);
    unsigned state = 1;
    for (unsigned char& sample : noise.pixels) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<unsigned char>(state >> 16);
    }
    return noise;
}

// Gives the file as bytes in memory, with the UTF-8 byte order mark and a final line break, so
// timing the reader involves no disk access.
QByteArray FileOf(const PassportDocumentInput& input) {
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (BuildPassportXML(input, false) + QStringLiteral("\r\n")).toUtf8();
}

// The stated size comes from the same arguments as the encoded picture, so the two agree. The
// caption is left to the caller.
void SetPicture(PassportDocumentInput& input, int width, int height) {
    input.picturePresent = true;
    input.pictureBase64 = QString::fromLatin1(Base64EncodeToBytes(
        EncodePictureJpeg(Noise(width, height), false), kPictureBase64GroupsPerLine));
    input.pictureWidth = width;
    input.pictureHeight = height;
}

// Every text at its limit, every list full, a 300 × 300 picture of noise, the longest caption.
QByteArray LargestPassport() {
    PassportDocumentInput input;
    input.schoolYearId = kSchoolYear2013Id;
    input.title = QString(250, u'З');
    input.description = QString(500, u'я');
    // An ampersand has to be escaped in XML, and &amp; takes five characters, so these 250 grow to
    // 1250 in the file.
    input.techRequest = QString(250, u'&');
    input.manual = QString(500, u'м');
    input.postAddress = QString(250, u'а');
    input.phone = QString(150, u'1');
    input.email = QString(150, u'e');
    input.notes = QString(2000, u'ж');
    input.subjectIds = {6, 10, 22, 24, 0};
    input.languages = {true, true, true, true, QStringLiteral("латынь")};
    // One loop fills both lists, authors first, and the running body gives each person a different
    // identifier.
    for (int i = 0; i < kMaxAuthors + kMaxTeachers; ++i) {
        const ParticipantRecord person{IdWithCheckDigits(2000000 + i), QByteArray(50, '\xC8'),
                                       QByteArray(50, '\xC8'), QByteArray(50, '\xC8')};
        (i < kMaxAuthors ? input.authors : input.teachers).push_back(person);
    }
    // Needs at least two people in the list it points into.
    input.leaderIndex = 1;
    SetPicture(input, 300, 300);
    input.pictureCaption = QString(32767, u'"');
    return FileOf(input);
}

// A few lines of text, two authors and a teacher, a 200 × 150 picture.
QByteArray TypicalPassport() {
    PassportDocumentInput input;
    input.schoolYearId = kSchoolYear2013Id;
    input.title = QStringLiteral("Прибор для наблюдения за погодой");
    input.description = QString(300, u'о');
    input.manual = QString(100, u'м');
    input.subjectIds = {11, 17, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const ParticipantRecord person{IdWithCheckDigits(2000000 + i), QByteArray(12, '\xC8'),
                                       QByteArray(8, '\xC8'), QByteArray(12, '\xC8')};
        (i < 2 ? input.authors : input.teachers).push_back(person);
    }
    input.leaderIndex = 0;
    SetPicture(input, 200, 150);
    return FileOf(input);
}

// The passport must be accepted before anything is timed; a refused one might leave the reader
// early and give a time that says nothing about a full check.
void Measure(const char* name, const QByteArray& file, const QString& xmllint) {
    if (!ReadPassportBytes(file).Accepted()) {
        std::fprintf(stderr, "the %s passport is refused\n", name);
        std::exit(1);
    }
    const double one = MedianMilliseconds(21, [&] { ReadPassportBytes(file); });

    // hardware_concurrency may return 0 when the number is unknown; at least one thread keeps the
    // division below valid.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    constexpr int kFilesPerThread = 20;
    // The clock runs from before the first thread starts until the last has joined, so thread
    // start-up is included, spread over twenty files a thread.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < cores; ++t) {
        // The threads share the file by reference and only read it; it outlives them because they
        // are joined before this function goes on.
        threads.emplace_back([&] {
            for (int i = 0; i < kFilesPerThread; ++i) {
                ReadPassportBytes(file);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double all =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The second figure is throughput, not the time one file takes: 8 threads read 160 files, so
    // 320 ms in total prints as 2.00 ms a file.
    std::printf(
        "%s passport of %lld bytes: read and check %.2f ms on one thread, %.2f ms a file "
        "on %u threads\n",
        name, static_cast<long long>(file.size()), one, all / (cores * kFilesPerThread), cores);
    if (xmllint.isEmpty()) {
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("passport.ewz.xml"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        std::exit(1);
    }
    // Closing flushes the buffered bytes, so that xmllint, a separate process, finds the whole
    // file.
    out.close();
    const double lint = MedianMilliseconds(11, [&] {
        // A new process for each run, so its start-up is part of the figure.
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                QStringLiteral(VELMORA_SCHEMA_PATH), path});
        // -1 removes the default limit of 30 seconds, so a slow run is measured to its end.
        process.waitForFinished(-1);
    });
    std::printf("  xmllint --schema, one process a file: %.2f ms a file\n", lint);
}

}  // namespace

int main() {
    // The path is empty when the program is not found, and Measure takes an empty path as the sign
    // to skip the comparison.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        std::printf("xmllint is not installed: no comparison\n");
    }
    Measure("largest", LargestPassport(), xmllint);
    Measure("typical", TypicalPassport(), xmllint);
    return 0;
}
