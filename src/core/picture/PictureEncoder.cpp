// Writing the work picture's JPEG file, and the whole way from a decoder to it.
#include "AppError.h"
#include "JpegErrors.h"
#include "JpegStreams.h"
#include "PictureCodec.h"

using namespace jpegcodec;

namespace {

// libjpeg's compressor with its error guard and output; destroyed once made.
struct Encoder {
    jpeg_compress_struct info{};
    ErrorManager errors;
    ByteSink sink;
    // Set only after jpeg_create_compress returns, so the destructor never destroys a compressor
    // that was not made.
    bool created = false;

    Encoder() = default;
    ~Encoder() {
        if (created) {
            jpeg_destroy_compress(&info);
        }
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

}  // namespace

QByteArray EncodePictureJpeg(const RgbPicture& picture, bool progressive) {
    Encoder encoder;
    InstallErrorManager(encoder.errors);
    // The error manager must be in place first, because jpeg_create_compress already reports its
    // failures through it.
    encoder.info.err = &encoder.errors.pub;
    std::size_t written = 0;
    const bool encoded = Guarded(encoder.errors, [&] {
        jpeg_compress_struct& info = encoder.info;
        jpeg_create_compress(&info);
        encoder.created = true;
        info.dest = &encoder.sink.pub;
        info.image_width = JDIMENSION(picture.width);
        info.image_height = JDIMENSION(picture.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space set above, and they reset quality and scan
        // layout, so both of those are chosen afterwards.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kPictureQuality, TRUE);
        if (progressive) {
            jpeg_simple_progression(&info);
        }
        jpeg_start_compress(&info, TRUE);
        // Rows lie without padding: at width 100 the stride is 300 bytes and row 2 starts at byte
        // 600.
        const std::size_t stride = std::size_t(picture.width) * 3;
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPLE*>(picture.pixels.data() + info.next_scanline * stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // Finishing flushes the last bytes and settles the sink's free count, so the length is
        // taken only after it.
        written = encoder.sink.Written();
    });
    if (!encoded) {
        throw AppError(QStringLiteral("Не удается сжать изображение работы в JPEG (%1)")
                           .arg(QString::fromLatin1(encoder.errors.text)));
    }
    // This constructor copies the bytes, which the sink frees when encoder goes out of scope.
    return QByteArray(reinterpret_cast<const char*>(encoder.sink.data), qsizetype(written));
}

PreparedPicture PreparePicture(PictureDecoder& decoder) {
    const PictureSize size = decoder.Size();
    PreparedPicture prepared;
    // This uses up the decoder's single decode, so the same decoder cannot prepare a second
    // picture.
    prepared.picture = decoder.DecodeSampled(FitPictureSize(size.width, size.height));
    prepared.jpeg = EncodePictureJpeg(prepared.picture, decoder.Progressive());
    return prepared;
}
