#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "PictureGeometry.h"

// A picture as 24-bit RGB: rows from the top, three bytes per pixel, no padding.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Bigger than any camera makes (phones make 200 megapixels): such a header is refused at once
// instead of minutes of decoding.
inline constexpr qint64 kMaxPicturePixels = 400'000'000;

// JPEG quality of the work picture.
inline constexpr int kPictureQuality = 90;

// Reads one JPEG picture: the header at construction, then the sampled pixels. Every failure
// (no regular file, unreadable, not a JPEG, damaged, too big or too costly to decode, an
// unsupported kind of JPEG) raises AppError with a Russian message that names the file.
class PictureDecoder {
public:
    // Opens the file and reads its header.
    explicit PictureDecoder(const QString& path, qint64 maxPixels = kMaxPicturePixels);
    // Reads a picture held in memory; displayName names it in messages.
    PictureDecoder(const QByteArray& bytes, const QString& displayName,
                   qint64 maxPixels = kMaxPicturePixels);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The picture as it is seen, after its EXIF orientation.
    PictureSize Size() const;
    PictureSize StoredSize() const;
    int Orientation() const;
    bool Progressive() const;

    // Decodes at full size with the best-quality settings and gives each target pixel the colour
    // of the one source pixel under its centre; rows the sampling does not need are skipped. A
    // target of Size() is the whole picture. May be called once.
    RgbPicture DecodeSampled(PictureSize target);

    // Reads the whole compressed picture as DecodeSampled(Size()) would, raising the same errors
    // for damaged or cut data, but keeps no pixels and decodes at an eighth of the size without
    // smoothing, which is several times faster. May be called once, instead of DecodeSampled.
    void Verify();

    // A small upright picture that fits a square of the given side, for a file dialog's preview:
    // decoded scaled down by libjpeg with its fast settings, then sampled with the centre rule.
    // A picture that fits keeps its size. May be called once, instead of DecodeSampled.
    RgbPicture DecodePreview(int side);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Encodes at quality 90 from 24-bit RGB, progressive when asked, everything else at libjpeg's
// defaults.
QByteArray EncodePictureJpeg(const RgbPicture& picture, bool progressive);

// The work picture made from a JPEG file: scaled to fit the picture area, and its JPEG file.
struct PreparedPicture {
    RgbPicture picture;
    QByteArray jpeg;
};

// Fits, samples and encodes; progressive exactly when the source was.
PreparedPicture PreparePicture(PictureDecoder& decoder);
