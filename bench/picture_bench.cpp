// Measures the add-picture pipeline (decode, sample, encode, Base64) against ImageMagick's
// `convert IN -sample WxH! -quality 90 OUT` on the same photos, each as a child process, and
// prints the ratios of wall time and peak memory. The pipeline's time inside a running process
// (as the window spends it, without loading the program) is shown beside it.
//   picture_bench [RUNS]     photos are made once with convert and kept in build/bench-data
// VELMORA_CONVERT names the convert program (default /usr/bin/convert when present).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "AppError.h"
#include "Base64.h"
#include "PictureCodec.h"
#include "WorkingFiles.h"

extern char** environ;

namespace {

struct Photo {
    const char* name;
    const char* label;
    int width;
    int height;
    const char* makeOptions;  // after "-size WxH plasma:fractal"
    double speedTarget;       // how many times faster we must be
    bool memoryTarget;        // peak memory at most 1/20 of ImageMagick's
};

const Photo kPhotos[] = {
    {"photo12.jpg", "12 MP baseline", 4000, 3000, "-sampling-factor 2x2 -quality 92", 2.5, false},
    {"photo24.jpg", "24 MP baseline", 6000, 4000, "-sampling-factor 2x2 -quality 92", 2.5, false},
    {"photo48.jpg", "48 MP baseline", 8000, 6000, "-sampling-factor 2x2 -quality 92", 2.5, true},
    {"noisy12.jpg", "12 MP noisy", 4000, 3000,
     "-attenuate 1.5 +noise Gaussian -sampling-factor 2x2 -quality 92", 2.0, false},
    {"progressive12.jpg", "12 MP progressive", 4000, 3000,
     "-sampling-factor 2x2 -quality 92 -interlace JPEG", 1.4, false},
};

struct ChildRun {
    double milliseconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs a program to its end and reports its own wall time and peak resident memory.
ChildRun RunChild(const QStringList& command) {
    std::vector<QByteArray> storage;
    for (const QString& argument : command) {
        storage.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> argv;
    for (QByteArray& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return {};
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    ChildRun run;
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The child's work: what the window does between choosing the file and setting ImgBase64.
int RunPipeline(const QString& in, const QString& out) {
    try {
        PictureDecoder decoder(in);
        const PreparedPicture prepared = PreparePicture(decoder);
        WriteFileReplacing(out, prepared.jpeg);
        QFile written(out);
        if (!written.open(QIODevice::ReadOnly)) {
            return 1;
        }
        const QByteArray text = Base64EncodeToBytes(written.readAll(), kPictureBase64GroupsPerLine);
        return text.isEmpty() ? 1 : 0;
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

QString ConvertProgram() {
    const QString chosen = qEnvironmentVariable("VELMORA_CONVERT");
    if (!chosen.isEmpty()) {
        return chosen;
    }
    // /usr/local/bin may hold a wrapper script; the program itself is timed.
    return QFileInfo::exists(QStringLiteral("/usr/bin/convert"))
               ? QStringLiteral("/usr/bin/convert")
               : QStringLiteral("convert");
}

bool MakePhoto(const QString& convert, const Photo& photo, const QString& path) {
    if (QFileInfo::exists(path)) {
        return true;
    }
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QStringList command{convert,
                        QStringLiteral("-seed"),
                        QStringLiteral("7"),
                        QStringLiteral("-size"),
                        QStringLiteral("%1x%2").arg(photo.width).arg(photo.height),
                        QStringLiteral("plasma:fractal")};
    command += QString::fromLatin1(photo.makeOptions).split(QLatin1Char(' '));
    const QString partial = path + QStringLiteral(".part.jpg");
    command << partial;
    return RunChild(command).ok && QFile::rename(partial, path);
}

// The pipeline's wall time in this process, the file already in the page cache.
double InProcessMilliseconds(const QString& in, const QString& out) {
    const auto start = std::chrono::steady_clock::now();
    if (RunPipeline(in, out) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child")) {
        return RunPipeline(arguments[2], arguments[3]);
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    const QString data = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../bench-data"));
    QDir().mkpath(data);
    const QString convert = ConvertProgram();
    std::printf("ImageMagick: %s; %d runs each, medians\n", qPrintable(convert), runs);

    bool allMet = true;
    std::printf("%-18s %8s %8s %8s %7s %8s %7s %8s %8s %7s  %s\n", "photo", "file MB", "ours ms",
                "IM ms", "speed", "in-proc", "speed", "ours MB", "IM MB", "memory",
                "targets (processes)");
    for (const Photo& photo : kPhotos) {
        const QString in = QDir(data).absoluteFilePath(QString::fromLatin1(photo.name));
        if (!MakePhoto(convert, photo, in)) {
            std::fprintf(stderr, "cannot make %s with %s\n", photo.name, qPrintable(convert));
            return 1;
        }
        const PictureSize fit = FitPictureSize(photo.width, photo.height);
        const QString ours = QDir(data).absoluteFilePath(QStringLiteral("out-ours.jpg"));
        const QString theirs = QDir(data).absoluteFilePath(QStringLiteral("out-im.jpg"));
        const QStringList ourCommand{self, QStringLiteral("--child"), in, ours};
        const QStringList theirCommand{convert,
                                       in,
                                       QStringLiteral("-sample"),
                                       QStringLiteral("%1x%2!").arg(fit.width).arg(fit.height),
                                       QStringLiteral("-quality"),
                                       QStringLiteral("90"),
                                       theirs};
        RunChild(ourCommand);  // warm the page cache
        RunChild(theirCommand);
        std::vector<double> ourTimes, theirTimes, ourMemory, theirMemory, inProcess;
        for (int i = 0; i < runs; ++i) {
            const ChildRun a = RunChild(ourCommand);
            const ChildRun b = RunChild(theirCommand);
            if (!a.ok || !b.ok) {
                std::fprintf(stderr, "%s: a run failed\n", photo.name);
                return 1;
            }
            ourTimes.push_back(a.milliseconds);
            theirTimes.push_back(b.milliseconds);
            ourMemory.push_back(a.peakMegabytes);
            theirMemory.push_back(b.peakMegabytes);
            inProcess.push_back(InProcessMilliseconds(in, ours));
        }
        const double speed = Median(theirTimes) / Median(ourTimes);
        const double memory = Median(theirMemory) / Median(ourMemory);
        const bool speedMet = speed >= photo.speedTarget;
        const bool memoryMet = !photo.memoryTarget || memory >= 20.0;
        allMet = allMet && speedMet && memoryMet;
        QString targets = QStringLiteral("speed >= %1x %2")
                              .arg(photo.speedTarget)
                              .arg(speedMet ? QStringLiteral("met") : QStringLiteral("MISSED"));
        if (photo.memoryTarget) {
            targets += QStringLiteral(", memory <= 1/20 %1")
                           .arg(memoryMet ? QStringLiteral("met") : QStringLiteral("MISSED"));
        }
        std::printf("%-18s %8.1f %8.1f %8.1f %6.2fx %8.1f %6.2fx %8.1f %8.1f %6.1fx  %s\n",
                    photo.label, double(QFileInfo(in).size()) / 1e6, Median(ourTimes),
                    Median(theirTimes), speed, Median(inProcess),
                    Median(theirTimes) / Median(inProcess), Median(ourMemory), Median(theirMemory),
                    memory, qPrintable(targets));
        std::fflush(stdout);
    }
    std::printf(allMet ? "all targets met\n" : "some targets MISSED\n");
    return allMet ? 0 : 1;
}
