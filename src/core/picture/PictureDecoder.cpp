// Reading JPEG pictures: the header, the sampled decode, the check of the whole data and the
// preview, on the codec's error guard and device source.
#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <climits>

#include "AppError.h"
#include "JpegErrors.h"
#include "JpegStreams.h"
#include "PictureCodec.h"
#include "PictureCost.h"
#include "PictureExif.h"
#include "PictureFailure.h"
#include "SafeFiles.h"
#include "SparseDecoding.h"

using namespace jpegcodec;

namespace {

// The decoder's own allocations may reach 8 bytes a pixel (four components of coefficients).
constexpr long kMemoryPerPixel = 8;
constexpr long kMemoryOverhead = 64L * 1024 * 1024;
// The decoding work allowed: this many coefficients for each pixel of the largest picture allowed.
// Each scan of a pixel's component costs one: a progressive 4:2:0 photo costs 8 a pixel, a 4:4:4
// one 14, so progressive photos of 200 megapixels pass (baseline ones are not measured: their data
// bounds their work). A file whose scans cover the picture hundreds of times over is made to stall
// the program; it is refused before a second of work instead of keeping the window frozen.
constexpr qint64 kMaxCostPerPixel = 10;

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

    State() = default;
    ~State() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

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
                               .arg(Named(name), QString::number(kMaxScans)));
        }
        throw AppError(PictureFailureMessage(
            Named(name), {code, errors.pub.msg_parm.i[0], QString::fromLatin1(errors.text)}));
    }

    [[noreturn]] void TooBig() const {
        throw AppError(QStringLiteral("Изображение «%1» слишком велико: %2 × %3 точек, а "
                                      "допускается не более %4 мегапикселей")
                           .arg(Named(name), QString::number(info.image_width),
                                QString::number(info.image_height),
                                QString::number(maxPixels / 1'000'000)));
    }

    [[noreturn]] void TooCostly(int scans) const {
        throw AppError(QStringLiteral("Изображение «%1» слишком трудоёмко для чтения: %2 × %3 "
                                      "точек записаны в %4 проходах JPEG, и чтение заняло бы "
                                      "слишком много времени")
                           .arg(Named(name), QString::number(info.image_width),
                                QString::number(info.image_height), QString::number(scans)));
    }

    void ReadHeader() {
        InstallErrorManager(errors);
        info.err = &errors.pub;
        PrepareDeviceSource(source, device.get());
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
        throw AppError(
            QStringLiteral("Изображение «%1» нельзя уменьшить до %2 × %3 точек")
                .arg(Named(name), QString::number(target.width), QString::number(target.height)));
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
    // The full-size accurate decode reconstructs only the sampled pixels, and its converted rows
    // hold just the sampled columns; a scaled or fast one (a preview) is small enough as it is.
    const bool sparseDecode = VELMORA_SPARSE_DECODE && skipRows && !settings.fast;
    SparseReconstruction sparse;
    HugeCoefficientPages pages;

    const bool ready = Guarded(s.errors, [&] {
        // A single-scan file lacking only its end marker still holds the whole picture. A file of
        // several scans (every progressive one) may lack whole scans, which nothing else reports,
        // and arithmetic decoding pads cut data without a word: there the end stays an error.
        s.errors.tolerateEnd = !info.arith_code && !jpeg_has_multiple_scans(&info);
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        info.scale_num = 1;
        info.scale_denom = unsigned(settings.scaleDenominator);
        info.dct_method = settings.fast ? JDCT_IFAST : JDCT_ISLOW;
        info.do_fancy_upsampling = settings.fast ? FALSE : TRUE;
        if (jpeg_has_multiple_scans(&info)) {
            pages.Install(&info);
        }
        jpeg_start_decompress(&info);
        s.started = true;
        if (info.output_width != storedWidth || info.output_height != storedHeight) {
            ERREXIT(&info, JERR_NOTIMPL);  // a scaling this libjpeg does not make
        }
    });
    if (!ready) {
        s.Fail();
    }
    // Between the guards: the reconstruction's tables are made here, and nothing here fails.
    if (sparseDecode) {
        sparse.Install(&s.info, plan.storedRows, plan.storedColumns);
    }
    const bool read = Guarded(s.errors, [&] {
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
                const unsigned char* from =
                    row + std::size_t(sparseDecode ? k : columns[k]) * components;
                unsigned char* out = pixels + (transposed ? std::size_t(k) * width + line
                                                          : std::size_t(line) * width + k) *
                                                  3;
                if (!cmyk) {
                    out[0] = from[0];
                    out[1] = from[1];
                    out[2] = from[2];
                    continue;
                }
                const unsigned black = inverted ? from[3] : 255u - from[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned ink = inverted ? from[c] : 255u - from[c];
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
    if (!read) {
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
    const bool ready = Guarded(s.errors, [&] {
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
    });
    if (!ready) {
        s.Fail();
    }
    // Made between the guards: a jump out of the reading below would skip its destructor.
    std::vector<unsigned char> rowBuffer(std::size_t(s.info.output_width) *
                                         std::size_t(s.info.output_components));
    const bool decoded = Guarded(s.errors, [&] {
        jpeg_decompress_struct& info = s.info;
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
