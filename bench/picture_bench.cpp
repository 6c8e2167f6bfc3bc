// Measures the add-picture pipeline on photos of several kinds, whole process against whole
// process, in one run:
//  - `ewz picture IN OUT` (which prepares the picture exactly as the window does) against the
//    entropy-decoding floor, bench/jpeg_floor on the same libjpeg: the ratio of CPU times is what
//    the reconstruction, the encoding and loading the program cost beyond Huffman decoding;
//  - against ImageMagick's `convert IN -sample WxH! -quality 90 OUT`, by CPU time and by wall time
//    (on a loaded machine ImageMagick's wall time swings with the cost of its page faults), and by
//    peak memory.
// The pipeline's wall time inside a running process (as the window spends it, without loading the
// program) is shown beside them. Each round runs the three programs in turn; every ratio is the
// median of the rounds' ratios. The last lines name each target that was missed.
//   picture_bench [ROUNDS]   photos are made once with convert and kept in build/bench-data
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
#include "BenchTiming.h"
#include "SafeFiles.h"
#include "picture/PictureCodec.h"

extern char** environ;

namespace {

struct Photo {
    const char* name;
    const char* label;
    int width;
    int height;
    const char* makeOptions;  // after "-size WxH plasma:fractal"
    double floorTarget;       // CPU time at most this many times the floor's; 0: none
    double speedTarget;       // CPU time of ImageMagick over ours at least this; 0: none
    bool memoryTarget;        // peak memory at most 1/20 of ImageMagick's
};

const Photo kPhotos[] = {
    {"photo1.jpg", "1 MP baseline", 1152, 864, "-sampling-factor 2x2 -quality 92", 0, 0, false},
    {"photo12.jpg", "12 MP baseline", 4000, 3000, "-sampling-factor 2x2 -quality 92", 1.35, 2.5,
     false},
    {"photo24.jpg", "24 MP baseline", 6000, 4000, "-sampling-factor 2x2 -quality 92", 0, 2.5,
     false},
    {"photo48.jpg", "48 MP baseline", 8000, 6000, "-sampling-factor 2x2 -quality 92", 1.2, 2.5,
     true},
    {"noisy12.jpg", "12 MP noisy", 4000, 3000,
     "-attenuate 1.5 +noise Gaussian -sampling-factor 2x2 -quality 92", 1.2, 2.0, false},
    {"progressive12.jpg", "12 MP progressive", 4000, 3000,
     "-sampling-factor 2x2 -quality 92 -interlace JPEG", 1.1, 1.4, false},
};

struct ChildRun {
    double milliseconds = 0;     // wall
    double cpuMilliseconds = 0;  // user and system
    double peakMegabytes = 0;
    bool ok = false;
};

double Milliseconds(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Runs a program to its end and reports its own wall and CPU time and peak resident memory.
ChildRun RunChild(const QStringList& command) {
    std::vector<QByteArray> storage;
    for (const QString& argument : command) {
        storage.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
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
    run.cpuMilliseconds = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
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
    QString chosen = qEnvironmentVariable("VELMORA_CONVERT");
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

// One figure of each round, and the median over the rounds.
struct Series {
    std::vector<double> values;
    void Add(double value) { values.push_back(value); }
    double Median() const { return ::Median(values); }
};

struct Comparison {
    Series ourCpu, ourWall, ourPeak, floorCpu, theirCpu, theirWall, theirPeak, inProcess;
    Series floorRatio, cpuSpeed, wallSpeed, memory;  // of each round
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child")) {
        return RunPipeline(arguments[2], arguments[3]);
    }
    const int rounds = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 11;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString ewz = here.absoluteFilePath(QStringLiteral("../ewz"));
    const QString floor = here.absoluteFilePath(QStringLiteral("jpeg_floor"));
    const QString data = here.absoluteFilePath(QStringLiteral("../bench-data"));
    QDir().mkpath(data);
    const QString convert = ConvertProgram();
    std::printf(
        "ours: %s picture; floor: %s; ImageMagick: %s\n%d rounds, medians; ratios are "
        "the medians of the rounds' ratios; CPU is user + system\n",
        qPrintable(ewz), qPrintable(floor), qPrintable(convert), rounds);
    std::printf("%-18s %7s | %8s %8s %7s %7s | %8s %7s %8s %7s | %7s %7s %6s | %8s\n", "photo",
                "file MB", "ours cpu", "floor", "/floor", "target", "IM cpu", "IM/us", "IM wall",
                "IM/us", "ours MB", "IM MB", "IM/us", "in-proc");
    std::printf("%-18s %7s | %8s %8s %7s %7s | %8s %7s %8s %7s | %7s %7s %6s | %8s\n", "", "", "ms",
                "ms", "cpu", "", "ms", "cpu", "ms", "wall", "", "", "", "ms");
    QStringList missed;
    for (const Photo& photo : kPhotos) {
        const QString in = QDir(data).absoluteFilePath(QString::fromLatin1(photo.name));
        if (!MakePhoto(convert, photo, in)) {
            std::fprintf(stderr, "cannot make %s with %s\n", photo.name, qPrintable(convert));
            return 1;
        }
        const PictureSize fit = FitPictureSize(photo.width, photo.height);
        const QString ours = QDir(data).absoluteFilePath(QStringLiteral("out-ours.jpg"));
        const QString theirs = QDir(data).absoluteFilePath(QStringLiteral("out-im.jpg"));
        const QStringList ourCommand{ewz, QStringLiteral("picture"), in, ours};
        const QStringList floorCommand{floor, in};
        const QStringList theirCommand{convert,
                                       in,
                                       QStringLiteral("-sample"),
                                       QStringLiteral("%1x%2!").arg(fit.width).arg(fit.height),
                                       QStringLiteral("-quality"),
                                       QStringLiteral("90"),
                                       theirs};
        RunChild(ourCommand);  // warm the page cache
        RunChild(floorCommand);
        RunChild(theirCommand);
        Comparison c;
        for (int i = 0; i < rounds; ++i) {
            const ChildRun a = RunChild(ourCommand);
            const ChildRun f = RunChild(floorCommand);
            const ChildRun b = RunChild(theirCommand);
            if (!a.ok || !f.ok || !b.ok) {
                std::fprintf(stderr, "%s: a run failed\n", photo.name);
                return 1;
            }
            c.ourCpu.Add(a.cpuMilliseconds);
            c.ourWall.Add(a.milliseconds);
            c.ourPeak.Add(a.peakMegabytes);
            c.floorCpu.Add(f.cpuMilliseconds);
            c.theirCpu.Add(b.cpuMilliseconds);
            c.theirWall.Add(b.milliseconds);
            c.theirPeak.Add(b.peakMegabytes);
            c.floorRatio.Add(a.cpuMilliseconds / f.cpuMilliseconds);
            c.cpuSpeed.Add(b.cpuMilliseconds / a.cpuMilliseconds);
            c.wallSpeed.Add(b.milliseconds / a.milliseconds);
            c.memory.Add(b.peakMegabytes / a.peakMegabytes);
            c.inProcess.Add(InProcessMilliseconds(in, ours));
        }
        const QString label = QString::fromLatin1(photo.label);
        const double floorRatio = c.floorRatio.Median();
        if (photo.floorTarget > 0 && floorRatio > photo.floorTarget) {
            missed << QStringLiteral("%1: %2x the floor's CPU time, target <= %3x")
                          .arg(label)
                          .arg(floorRatio, 0, 'f', 2)
                          .arg(photo.floorTarget);
        }
        if (photo.speedTarget > 0 && c.cpuSpeed.Median() < photo.speedTarget) {
            missed << QStringLiteral("%1: ImageMagick takes %2x our CPU time, target >= %3x")
                          .arg(label)
                          .arg(c.cpuSpeed.Median(), 0, 'f', 2)
                          .arg(photo.speedTarget);
        }
        if (photo.memoryTarget && c.memory.Median() < 20.0) {
            missed << QStringLiteral("%1: ImageMagick's peak memory is %2x ours, target >= 20x")
                          .arg(label)
                          .arg(c.memory.Median(), 0, 'f', 1);
        }
        const QString target = photo.floorTarget > 0
                                   ? QStringLiteral("<=%1").arg(photo.floorTarget, 0, 'f', 2)
                                   : QStringLiteral("-");
        std::printf(
            "%-18s %7.1f | %8.1f %8.1f %6.2fx %7s | %8.1f %6.2fx %8.1f %6.2fx | %7.1f "
            "%7.1f %5.1fx | %8.1f\n",
            photo.label, double(QFileInfo(in).size()) / 1e6, c.ourCpu.Median(), c.floorCpu.Median(),
            floorRatio, qPrintable(target), c.theirCpu.Median(), c.cpuSpeed.Median(),
            c.theirWall.Median(), c.wallSpeed.Median(), c.ourPeak.Median(), c.theirPeak.Median(),
            c.memory.Median(), c.inProcess.Median());
        std::fflush(stdout);
    }
    return ReportTargets(missed);
}
