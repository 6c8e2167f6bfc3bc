// Measures the picture-open dialog's preview against the add-picture decode on the same photos:
// DecodePreview(160) (libjpeg's DCT scaling, fast settings) beside DecodeSampled to the fitted
// 300-pixel size (full-size decode, best quality), both in this process.
//   picture_preview_bench [RUNS]
#include <QByteArray>
#include <QCoreApplication>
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
    {"12 MP baseline", 4000, 3000, false},
    {"48 MP baseline", 8000, 6000, false},
    {"12 MP progressive", 4000, 3000, true},
    {"48 MP progressive", 8000, 6000, true},
};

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
    std::printf("%-18s %8s %10s %10s %7s\n", "photo", "file MB", "preview ms", "add ms", "ratio");
    for (const Photo& photo : kPhotos) {
        const QByteArray jpeg = MakePhoto(photo);
        const double preview = MedianMilliseconds(runs, [&] {
            PictureDecoder decoder(jpeg, QStringLiteral("photo.jpg"));
            decoder.DecodePreview(160);
        });
        const double add = MedianMilliseconds(runs, [&] {
            PictureDecoder decoder(jpeg, QStringLiteral("photo.jpg"));
            decoder.DecodeSampled(FitPictureSize(decoder.Size().width, decoder.Size().height));
        });
        std::printf("%-18s %8.1f %10.1f %10.1f %6.1fx\n", photo.label, double(jpeg.size()) / 1e6,
                    preview, add, add / preview);
        std::fflush(stdout);
    }
    return 0;
}
