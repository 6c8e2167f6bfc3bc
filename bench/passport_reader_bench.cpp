// Times the passport reader on the largest passport the window makes (every text at its limit,
// every list full, a 300 × 300 picture of noise) on one thread and on all cores, and, when
// xmllint is installed, xmllint's schema validation of the same file for comparison.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Base64.h"
#include "MedianTime.h"
#include "ParticipantId.h"
#include "PassportDocument.h"
#include "PassportReader.h"
#include "PictureCodec.h"

namespace {

QByteArray IdWithCheckDigits(int body) {
    const QByteArray digits = QByteArray::number(body);
    return digits.left(3) + '-' + digits.mid(3, 3) + '-' + digits.mid(6) +
           ParticipantIdCheckDigits(digits);
}

QByteArray LargestPassport() {
    RgbPicture noise{300, 300, {}};
    noise.pixels.resize(300 * 300 * 3);
    unsigned state = 1;
    for (unsigned char& sample : noise.pixels) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<unsigned char>(state >> 16);
    }
    const QByteArray jpeg = EncodePictureJpeg(noise, false);

    PassportDocumentInput input;
    input.schoolYearId = kSchoolYear2013Id;
    input.title = QString(250, u'З');
    input.description = QString(500, u'я');
    input.techRequest = QString(250, u'&');
    input.manual = QString(500, u'м');
    input.postAddress = QString(250, u'а');
    input.phone = QString(150, u'1');
    input.email = QString(150, u'e');
    input.notes = QString(2000, u'ж');
    input.subjectIds = {6, 10, 22, 24, 0};
    input.languages = {true, true, true, true, QStringLiteral("латынь")};
    for (int i = 0; i < kMaxAuthors + kMaxTeachers; ++i) {
        const ParticipantRecord person{IdWithCheckDigits(2000000 + i), QByteArray(50, '\xC8'),
                                       QByteArray(50, '\xC8'), QByteArray(50, '\xC8')};
        (i < kMaxAuthors ? input.authors : input.teachers).push_back(person);
    }
    input.leaderIndex = 1;
    input.picturePresent = true;
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(jpeg, kPictureBase64GroupsPerLine));
    input.pictureWidth = input.pictureHeight = 300;
    input.pictureCaption = QString(32767, u'"');
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (BuildPassportXML(input, false) + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace

int main() {
    const QByteArray file = LargestPassport();
    if (!ReadPassportBytes(file).Accepted()) {
        std::fprintf(stderr, "the benchmark's passport is refused\n");
        return 1;
    }
    const double one = MedianMilliseconds(21, [&] { ReadPassportBytes(file); });
    std::printf("passport of %lld bytes: read and check %.2f ms on one thread\n",
                static_cast<long long>(file.size()), one);

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    constexpr int kFilesPerThread = 20;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (unsigned t = 0; t < cores; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kFilesPerThread; ++i) {
                refused += ReadPassportBytes(file).Accepted() ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double all =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%u threads: %.2f ms a file (%d refused)\n", cores, all / (cores * kFilesPerThread),
                refused.load());

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        std::printf("xmllint is not installed: no comparison\n");
        return 0;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("largest.ewz.xml"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        return 1;
    }
    out.close();
    const double lint = MedianMilliseconds(11, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                QStringLiteral(VELMORA_SCHEMA_PATH), path});
        process.waitForFinished(-1);
    });
    std::printf("xmllint --schema, one process a file: %.2f ms a file\n", lint);
    return 0;
}
