// The work picture's codec: all libjpeg code of the program is here.
#include "PictureCodec.h"

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "AppError.h"
#include "PictureCost.h"
#include "PictureExif.h"
#include "PictureFailure.h"
#include "WorkingFiles.h"

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

constexpr std::size_t kSourceChunk = 64 * 1024;
constexpr std::size_t kSinkChunk = 64 * 1024;
// Real progressive files have about ten scans; thousands of tiny ones only burn time.
constexpr int kMaxScans = 500;
// The decoder's own allocations may reach 8 bytes a pixel (four components of coefficients).
constexpr long kMemoryPerPixel = 8;
constexpr long kMemoryOverhead = 64L * 1024 * 1024;
constexpr int kTooManyScans = -1;
// The decoding work allowed: this many coefficients for each pixel of the largest picture allowed.
// Each scan of a pixel's component costs one: a progressive 4:2:0 photo costs 8 a pixel, a 4:4:4
// one 14, so progressive photos of 200 megapixels pass (baseline ones are not measured: their data
// bounds their work). A file whose scans cover the picture hundreds of times over is made to stall
// the program; it is refused before a second of work instead of keeping the window frozen.
constexpr qint64 kMaxCostPerPixel = 10;

// libjpeg's default error handler calls exit(); ours jumps back to the guarded call instead.
// Warnings that mean damaged or missing picture data end the decode as errors do.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
    // The end of the file alone is no fault in a single-scan file: the entropy decoder reports
    // any data it still needed as a premature end of the data segment.
    bool tolerateEnd = false;
    bool sawEnd = false;
};

[[noreturn]] void ExitWithError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->code = errors->pub.msg_code;
    (*errors->pub.format_message)(info, errors->text);
    std::longjmp(errors->jump, 1);
}

bool IsHarmlessWarning(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:  // stray bytes before a marker; the picture data is whole
        case JWRN_JFIF_MAJOR:
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC:
            return true;
        default:
            return false;
    }
}

void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0 || IsHarmlessWarning(info->err->msg_code)) {
        return;
    }
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF && errors->tolerateEnd) {
        errors->sawEnd = true;
        return;
    }
    ExitWithError(info);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitWithError;
    errors.pub.emit_message = EmitMessage;
    errors.pub.output_message = OutputMessage;
}

// Runs libjpeg calls so that an error lands back here; call must own nothing with a destructor,
// since the jump skips its frames.
template <typename Call>
bool Guarded(ErrorManager& errors, Call&& call) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    call();
    return true;
}

// Feeds libjpeg from a device in chunks, so a file is never held whole in memory.
struct DeviceSource {
    jpeg_source_mgr pub;
    QIODevice* device = nullptr;
    bool started = false;
    JOCTET buffer[kSourceChunk];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), kSourceChunk);
    if (count <= 0) {
        if (!source->started) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->started = true;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<std::size_t>(count);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void TermSource(j_decompress_ptr) {}

void ProgressMonitor(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        errors->code = kTooManyScans;
        std::longjmp(errors->jump, 1);
    }
}

// Collects the encoder's output in memory that grows as needed.
struct ByteSink {
    jpeg_destination_mgr pub;
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    ~ByteSink() { std::free(data); }
};

void InitDestination(j_compress_ptr info) {
    auto* sink = reinterpret_cast<ByteSink*>(info->dest);
    sink->data = static_cast<unsigned char*>(std::malloc(kSinkChunk));
    if (sink->data == nullptr) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    sink->capacity = kSinkChunk;
    sink->pub.next_output_byte = sink->data;
    sink->pub.free_in_buffer = sink->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* sink = reinterpret_cast<ByteSink*>(info->dest);
    auto* grown = static_cast<unsigned char*>(std::realloc(sink->data, sink->capacity * 2));
    if (grown == nullptr) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    sink->data = grown;
    sink->pub.next_output_byte = grown + sink->capacity;
    sink->pub.free_in_buffer = sink->capacity;
    sink->capacity *= 2;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

QString Named(const QString& name) {
    return QDir::toNativeSeparators(name);
}

// A picture side after libjpeg's DCT scaling by 1/denominator, rounded up as libjpeg does.
int ScaledSide(int side, int denominator) {
    return (side + denominator - 1) / denominator;
}

// Full size with the best-quality settings, or scaled down by libjpeg with its fast settings.
struct DecodeSettings {
    int scaleDenominator = 1;
    bool fast = false;
};

}  // namespace

struct PictureDecoder::State {
    jpeg_decompress_struct info{};
    ErrorManager errors;
    DeviceSource source{};
    jpeg_progress_mgr progress{};
    std::unique_ptr<QIODevice> device;
    QByteArray bytes;
    QString name;
    qint64 maxPixels = kMaxPicturePixels;
    bool created = false;
    bool started = false;
    bool decoded = false;
    int orientation = 1;

    ~State() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }

    // The Russian message for the error that libjpeg or a check of ours reported.
    [[noreturn]] void Fail() const {
        // Whatever fails after the data ran out fails because it ran out.
        const int code = errors.sawEnd ? int(JWRN_JPEG_EOF) : errors.code;
        if (code == JERR_IMAGE_TOO_BIG) {
            TooBig();
        }
        if (code == kTooManyScans) {
            throw AppError(QStringLiteral("Файл изображения «%1» повреждён: в нём больше %2 "
                                          "проходов прогрессивного JPEG")
                               .arg(Named(name))
                               .arg(kMaxScans));
        }
        throw AppError(PictureFailureMessage(
            Named(name), {code, errors.pub.msg_parm.i[0], QString::fromLatin1(errors.text)}));
    }

    [[noreturn]] void TooBig() const {
        throw AppError(QStringLiteral("Изображение «%1» слишком велико: %2 × %3 точек, а "
                                      "допускается не более %4 мегапикселей")
                           .arg(Named(name))
                           .arg(info.image_width)
                           .arg(info.image_height)
                           .arg(maxPixels / 1'000'000));
    }

    [[noreturn]] void TooCostly(int scans) const {
        throw AppError(QStringLiteral("Изображение «%1» слишком трудоёмко для чтения: %2 × %3 "
                                      "точек записаны в %4 проходах JPEG, и чтение заняло бы "
                                      "слишком много времени")
                           .arg(Named(name))
                           .arg(info.image_width)
                           .arg(info.image_height)
                           .arg(scans));
    }

    void ReadHeader() {
        InstallErrorManager(errors);
        info.err = &errors.pub;
        source.device = device.get();
        source.pub.init_source = InitSource;
        source.pub.fill_input_buffer = FillInputBuffer;
        source.pub.skip_input_data = SkipInputData;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = TermSource;
        progress.progress_monitor = ProgressMonitor;
        const bool read = Guarded(errors, [this] {
            jpeg_create_decompress(&info);
            created = true;
            info.src = &source.pub;
            info.progress = &progress;
            info.mem->max_memory_to_use = static_cast<long>(
                std::min<qint64>(maxPixels * kMemoryPerPixel + kMemoryOverhead, LONG_MAX));
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_read_header(&info, TRUE);
        });
        if (!read) {
            Fail();
        }
        if (qint64(info.image_width) * info.image_height > maxPixels) {
            TooBig();
        }
        if (const JpegCost cost = MeasureJpegCost(*device);
            cost.coefficients > maxPixels * kMaxCostPerPixel) {
            TooCostly(cost.scans);
        }
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
            // The first EXIF block counts; other APP1 markers carry XMP and the like.
            if (const int found = ExifOrientation(marker->data, marker->data_length)) {
                orientation = found;
                break;
            }
        }
    }

    bool IsCmyk() const {
        return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    }

    [[noreturn]] void CannotScale(PictureSize target) const {
        throw AppError(QStringLiteral("Изображение «%1» нельзя уменьшить до %2 × %3 точек")
                           .arg(Named(name))
                           .arg(target.width)
                           .arg(target.height));
    }

    // Decodes once, sampled to target with the centre rule.
    RgbPicture Decode(PictureSize target, DecodeSettings settings);
};

PictureDecoder::PictureDecoder(const QString& path, qint64 maxPixels)
    : m_state(std::make_unique<State>()) {
    m_state->name = path;
    m_state->maxPixels = maxPixels;
    OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        throw AppError(QStringLiteral("Не удается открыть файл изображения «%1»: %2")
                           .arg(Named(path), opened.reason));
    }
    m_state->device = std::move(opened.file);
    m_state->ReadHeader();
}

PictureDecoder::PictureDecoder(const QByteArray& bytes, const QString& displayName,
                               qint64 maxPixels)
    : m_state(std::make_unique<State>()) {
    m_state->name = displayName;
    m_state->maxPixels = maxPixels;
    m_state->bytes = bytes;
    auto buffer = std::make_unique<QBuffer>(&m_state->bytes);
    buffer->open(QIODevice::ReadOnly);
    m_state->device = std::move(buffer);
    m_state->ReadHeader();
}

PictureDecoder::~PictureDecoder() = default;

PictureSize PictureDecoder::StoredSize() const {
    return {int(m_state->info.image_width), int(m_state->info.image_height)};
}

PictureSize PictureDecoder::Size() const {
    return UprightSize(StoredSize(), m_state->orientation);
}

int PictureDecoder::Orientation() const {
    return m_state->orientation;
}

bool PictureDecoder::Progressive() const {
    return m_state->info.progressive_mode != 0;
}

RgbPicture PictureDecoder::DecodeSampled(PictureSize target) {
    State& s = *m_state;
    if (s.decoded || target.width < 1 || target.height < 1 || target.width > Size().width ||
        target.height > Size().height) {
        s.CannotScale(target);
    }
    return s.Decode(target, {});
}

RgbPicture PictureDecoder::DecodePreview(int side) {
    State& s = *m_state;
    const PictureSize upright = Size();
    const PictureSize target = FitPictureSize(upright.width, upright.height, side);
    if (s.decoded) {
        s.CannotScale(target);
    }
    // The strongest of libjpeg's DCT scalings (1/8, 1/4, 1/2) that still leaves the target's
    // pixels: most of the decoding work goes with the pixels it does not make.
    int denominator = 8;
    while (denominator > 1 && (ScaledSide(upright.width, denominator) < target.width ||
                               ScaledSide(upright.height, denominator) < target.height)) {
        denominator /= 2;
    }
    return s.Decode(target, {denominator, true});
}

RgbPicture PictureDecoder::State::Decode(PictureSize target, DecodeSettings settings) {
    State& s = *this;
    s.decoded = true;
    const PictureSize stored{ScaledSide(int(info.image_width), settings.scaleDenominator),
                             ScaledSide(int(info.image_height), settings.scaleDenominator)};
    const SamplingPlan plan = PlanSampling(stored, s.orientation, target);
    const bool cmyk = s.IsCmyk();
    // Photoshop writes CMYK inverted and marks it with its Adobe marker.
    const bool inverted = s.info.saw_Adobe_marker != 0;
    const int components = cmyk ? 4 : 3;
    RgbPicture picture{target.width, target.height,
                       std::vector<unsigned char>(std::size_t(target.width) * target.height * 3)};
    std::vector<unsigned char> rowBuffer(std::size_t(stored.width) * components);
    const bool skipRows = settings.scaleDenominator == 1;
    const auto storedWidth = JDIMENSION(stored.width);
    const auto storedHeight = JDIMENSION(stored.height);
    unsigned char* const pixels = picture.pixels.data();
    const int* const columns = plan.storedColumns.data();
    const int along = int(plan.storedColumns.size());
    const bool transposed = plan.transposed;
    const int width = target.width;

    const bool decoded = Guarded(s.errors, [&] {
        jpeg_decompress_struct& info = s.info;
        // A single-scan file lacking only its end marker still holds the whole picture. A file of
        // several scans (every progressive one) may lack whole scans, which nothing else reports,
        // and arithmetic decoding pads cut data without a word: there the end stays an error.
        s.errors.tolerateEnd = !info.arith_code && !jpeg_has_multiple_scans(&info);
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        info.scale_num = 1;
        info.scale_denom = unsigned(settings.scaleDenominator);
        info.dct_method = settings.fast ? JDCT_IFAST : JDCT_ISLOW;
        info.do_fancy_upsampling = settings.fast ? FALSE : TRUE;
        jpeg_start_decompress(&info);
        s.started = true;
        if (info.output_width != storedWidth || info.output_height != storedHeight) {
            ERREXIT(&info, JERR_NOTIMPL);  // a scaling this libjpeg does not make
        }
        JSAMPROW row = rowBuffer.data();
        // libjpeg-turbo 2.1 may return a stale row after a skip that starts inside a row group,
        // so a skip always starts at a group boundary.
        const unsigned group = unsigned(std::max(1, info.max_v_samp_factor));
        for (std::size_t i = 0; i < plan.storedRows.size(); ++i) {
            const unsigned wanted = unsigned(plan.storedRows[i]);
            // With DCT scaling every row is read: the scaled picture is small.
            while (info.output_scanline < wanted &&
                   (!skipRows || info.output_scanline % group != 0)) {
                jpeg_read_scanlines(&info, &row, 1);
            }
            if (info.output_scanline < wanted) {
                jpeg_skip_scanlines(&info, wanted - info.output_scanline);
            }
            jpeg_read_scanlines(&info, &row, 1);
            const int line = plan.targetLines[i];
            for (int k = 0; k < along; ++k) {
                const unsigned char* source = row + std::size_t(columns[k]) * components;
                unsigned char* out = pixels + (transposed ? std::size_t(k) * width + line
                                                          : std::size_t(line) * width + k) *
                                                  3;
                if (!cmyk) {
                    out[0] = source[0];
                    out[1] = source[1];
                    out[2] = source[2];
                    continue;
                }
                const unsigned black = inverted ? source[3] : 255u - source[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned ink = inverted ? source[c] : 255u - source[c];
                    out[c] = static_cast<unsigned char>((ink * black + 127) / 255);
                }
            }
        }
        // The rows below the last sampled one are decoded too, so that a single scan cut there is
        // found as well (a file of several scans was read whole at the start); a skip to the
        // bottom would decode nothing. They are under one sampling step and a row group.
        while (s.errors.tolerateEnd && info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, &row, 1);
        }
        // The end marker is not needed.
        jpeg_abort_decompress(&info);
    });
    if (!decoded) {
        s.Fail();
    }
    return picture;
}

void PictureDecoder::Verify() {
    State& s = *m_state;
    if (s.decoded) {
        throw AppError(QStringLiteral("Изображение «%1» уже прочитано").arg(Named(s.name)));
    }
    s.decoded = true;
    const bool cmyk = s.IsCmyk();
    const bool decoded = Guarded(s.errors, [&] {
        jpeg_decompress_struct& info = s.info;
        // The same tolerance of a missing end marker as DecodeSampled.
        s.errors.tolerateEnd = !info.arith_code && !jpeg_has_multiple_scans(&info);
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        // Every coefficient is still decoded, so damage shows alike; only the inverse transform
        // and the colour work shrink.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        s.started = true;
        std::vector<unsigned char> rowBuffer(std::size_t(info.output_width) *
                                             std::size_t(info.output_components));
        JSAMPROW row = rowBuffer.data();
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_abort_decompress(&info);
    });
    if (!decoded) {
        s.Fail();
    }
}

QByteArray EncodePictureJpeg(const RgbPicture& picture, bool progressive) {
    struct Encoder {
        jpeg_compress_struct info{};
        ErrorManager errors;
        ByteSink sink{};
        bool created = false;
        ~Encoder() {
            if (created) {
                jpeg_destroy_compress(&info);
            }
        }
    } encoder;
    InstallErrorManager(encoder.errors);
    encoder.info.err = &encoder.errors.pub;
    encoder.sink.pub.init_destination = InitDestination;
    encoder.sink.pub.empty_output_buffer = EmptyOutputBuffer;
    encoder.sink.pub.term_destination = TermDestination;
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
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kPictureQuality, TRUE);
        if (progressive) {
            jpeg_simple_progression(&info);
        }
        jpeg_start_compress(&info, TRUE);
        const std::size_t stride = std::size_t(picture.width) * 3;
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPLE*>(picture.pixels.data() + info.next_scanline * stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        written = encoder.sink.capacity - encoder.sink.pub.free_in_buffer;
    });
    if (!encoded) {
        throw AppError(QStringLiteral("Не удается сжать изображение работы в JPEG (%1)")
                           .arg(QString::fromLatin1(encoder.errors.text)));
    }
    return QByteArray(reinterpret_cast<const char*>(encoder.sink.data), qsizetype(written));
}

PreparedPicture PreparePicture(PictureDecoder& decoder) {
    const PictureSize size = decoder.Size();
    PreparedPicture prepared;
    prepared.picture = decoder.DecodeSampled(FitPictureSize(size.width, size.height));
    prepared.jpeg = EncodePictureJpeg(prepared.picture, decoder.Progressive());
    return prepared;
}
