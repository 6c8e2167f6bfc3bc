// Measures the picture-open dialog's preview against the add-picture decode on the same photos:
// DecodePreview(160) (libjpeg's DCT scaling, fast settings) beside DecodeSampled to the fitted
// 300-pixel size (full-size decode, best quality), both in this process; and on Linux the peak
// memory that one preview adds. The last lines name each target that was missed (exit code 1):
// a 108-megapixel phone photo previews within 0.5 s, and a baseline photo's preview needs less
// than 64 MB whatever its size.
//   picture_preview_bench [RUNS]
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "picture/PictureCodec.h"

namespace {

struct Photo {
    const char* label;
    int width;
    int height;
    bool progressive;
};

const Photo kPhotos[] = {
    {"12 MP baseline", 4000, 3000, false},   {"48 MP baseline", 8000, 6000, false},
    {"108 MP baseline", 12000, 9000, false}, {"12 MP progressive", 4000, 3000, true},
    {"48 MP progressive", 8000, 6000, true}, {"108 MP progressive", 12000, 9000, true},
};

constexpr double kPhonePhotoTargetMs = 500;  // a phone's 108 MP photo, baseline as phones write
constexpr double kBaselineMemoryTargetMb = 64;

// This process's resident memory and its peak in MB, from /proc; the peak can be reset to the
// present (Linux 4.0 and later). Negative where there is no /proc.
double StatusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

void ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// The memory that one preview of the photo adds at its peak, in MB.
double PreviewPeakMegabytes(const QByteArray& jpeg) {
    ResetPeakMemory();
    const double before = StatusMegabytes("VmRSS:");
    {
        PictureDecoder decoder(jpeg, QStringLiteral("photo.jpg"));
        decoder.DecodePreview(160);
    }
    const double peak = StatusMegabytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

// Smooth colour over the picture with a little noise, so the file is photo-like in size.
QByteArray MakePhoto(const Photo& photo) {
    RgbPicture picture{photo.width, photo.height,
                       std::vector<unsigned char>(std::size_t(photo.width) * photo.height * 3)};
    unsigned state = 7;
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            unsigned char* pixel = &picture.pixels[(std::size_t(y) * photo.width + x) * 3];
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 28);
            pixel[0] = static_cast<unsigned char>(x * 255 / photo.width ^ noise);
            pixel[1] = static_cast<unsigned char>(y * 255 / photo.height ^ noise);
            pixel[2] =
                static_cast<unsigned char>((x + y) * 127 / (photo.width + photo.height) + noise);
        }
    }
    return EncodePictureJpeg(picture, photo.progressive);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 5;
    std::printf("%d runs each, medians\n", runs);
    std::printf("%-18s %8s %10s %10s %7s %11s\n", "photo", "file MB", "preview ms", "add ms",
                "ratio", "preview MB");
    QStringList missed;
    for (const Photo& photo : kPhotos) {
        const QByteArray jpeg = MakePhoto(photo);
        const double memory = PreviewPeakMegabytes(jpeg);
        const double preview = MedianMilliseconds(runs, [&] {
            PictureDecoder decoder(jpeg, QStringLiteral("photo.jpg"));
            decoder.DecodePreview(160);
        });
        const double add = MedianMilliseconds(runs, [&] {
            PictureDecoder decoder(jpeg, QStringLiteral("photo.jpg"));
            decoder.DecodeSampled(FitPictureSize(decoder.Size().width, decoder.Size().height));
        });
        std::printf("%-18s %8.1f %10.1f %10.1f %6.1fx %11.1f\n", photo.label,
                    double(jpeg.size()) / 1e6, preview, add, add / preview, memory);
        std::fflush(stdout);
        if (photo.width == 12000 && !photo.progressive && preview > kPhonePhotoTargetMs) {
            missed << QStringLiteral("%1: preview %2 ms, target <= %3 ms")
                          .arg(QLatin1String(photo.label))
                          .arg(preview, 0, 'f', 1)
                          .arg(kPhonePhotoTargetMs);
        }
        if (!photo.progressive && memory > kBaselineMemoryTargetMb) {
            missed << QStringLiteral("%1: preview peak %2 MB, target < %3 MB")
                          .arg(QLatin1String(photo.label))
                          .arg(memory, 0, 'f', 1)
                          .arg(kBaselineMemoryTargetMb);
        }
    }
    return ReportTargets(missed);
}
