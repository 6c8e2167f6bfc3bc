// Prepares a work picture from arbitrary bytes as the window does (decode, sample, encode) and
// checks what comes out: the fitted size, a whole RGB buffer, and a JPEG file that reads back.
// The same bytes also go through the check that `ewz check` makes (Verify) and the file dialog's
// preview, whose error paths leak or crash only on damaged data.
#include <cstdint>
#include <cstdlib>

#include "AppError.h"
#include "picture/PictureCodec.h"

namespace {
// Big enough to reach every sampling path (skips need more than 300 rows), small enough to keep
// each input fast.
constexpr qint64 kFuzzMaxPixels = 4'000'000;
constexpr int kPreviewSide = 96;

// Only AppError with a message may come out of the decoder.
template <typename Run>
void ExpectOnlyAppError(Run&& run) {
    try {
        run();
    } catch (const AppError& error) {
        if (error.message().isEmpty()) {
            std::abort();
        }
    }
}

void VerifyAndPreview(const QByteArray& bytes) {
    ExpectOnlyAppError([&] {
        PictureDecoder decoder(bytes, QStringLiteral("fuzz.jpg"), kFuzzMaxPixels);
        decoder.Verify();
    });
    ExpectOnlyAppError([&] {
        PictureDecoder decoder(bytes, QStringLiteral("fuzz.jpg"), kFuzzMaxPixels);
        const PictureSize size = decoder.Size();
        const RgbPicture preview = decoder.DecodePreview(kPreviewSide);
        const PictureSize fitted = FitPictureSize(size.width, size.height, kPreviewSide);
        if (preview.width != fitted.width || preview.height != fitted.height ||
            preview.pixels.size() != std::size_t(preview.width) * preview.height * 3) {
            std::abort();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    VerifyAndPreview(bytes);
    PreparedPicture prepared;
    bool progressive = false;
    PictureSize fitted;
    try {
        PictureDecoder decoder(bytes, QStringLiteral("fuzz.jpg"), kFuzzMaxPixels);
        const PictureSize upright = decoder.Size();
        if (upright.width < 1 || upright.height < 1 ||
            qint64(upright.width) * upright.height > kFuzzMaxPixels) {
            std::abort();
        }
        fitted = FitPictureSize(upright.width, upright.height);
        progressive = decoder.Progressive();
        prepared = PreparePicture(decoder);
    } catch (const AppError& error) {
        if (error.message().isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const RgbPicture& picture = prepared.picture;
    if (picture.width != fitted.width || picture.height != fitted.height ||
        picture.pixels.size() != std::size_t(picture.width) * picture.height * 3) {
        std::abort();
    }
    PictureDecoder reread(prepared.jpeg, QStringLiteral("out.jpg"));
    if (reread.Size() != fitted || reread.Progressive() != progressive ||
        reread.Orientation() != 1) {
        std::abort();
    }
    return 0;
}
