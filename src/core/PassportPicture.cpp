// The picture of a passport file, taken as the window takes an added one.
#include <libxml/tree.h>

#include "AppError.h"
#include "Base64.h"
#include "PassportContent.h"
#include "PassportNodes.h"
#include "PictureCodec.h"

namespace {

constexpr int kCaptionLimit = 32767;       // what the caption's edit holds
constexpr int kPictureFileLimit = 300000;  // bytes of the working picture file the window reads

const QLatin1String kPicturePrefix("data:image/jpeg;base64,");

bool IsBlankOrLineBreak(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The schema's pattern for src, "data:image/jpeg;base64," and then only Base64 characters, blanks
// and line breaks; the reader checks it here instead of through the schema (see PassportXml.cpp).
bool IsPictureDataUri(const QString& src) {
    if (!src.startsWith(kPicturePrefix)) {
        return false;
    }
    for (qsizetype i = kPicturePrefix.size(); i < src.size(); ++i) {
        const char16_t c = src.at(i).unicode();
        if (!IsBlankOrLineBreak(c) && (c > 0x7F || Base64Value(char(c)) == kBase64SkipValue)) {
            return false;
        }
    }
    return true;
}

// Whole groups of four, padded only at the end; blanks and line breaks anywhere. The decoder
// itself would pass over a cut-off group or text after the pad.
bool IsWholeBase64(const QByteArray& text) {
    qsizetype count = 0;
    qsizetype pads = 0;
    for (const char c : text) {
        if (IsBlankOrLineBreak(char16_t(c))) {
            continue;
        }
        const int value = Base64Value(c);
        if (value == kBase64PadValue) {
            ++pads;
        } else if (value == kBase64SkipValue || pads > 0) {
            return false;
        }
        ++count;
    }
    return count % 4 == 0 && pads <= 2;
}

}  // namespace

// The picture as an added one would be: a JPEG that fits 300 × 300 keeps its bytes, a larger one
// is scaled and encoded. Either way the size attributes must be the size shown.
void ReadPassportPicture(xmlNode* img, ReadPassport& passport,
                         std::vector<PassportProblem>& problems) {
    PassportDocumentInput& input = passport.input;
    input.picturePresent = true;
    if (const std::optional<QString> caption = NodeAttribute(img, "title")) {
        input.pictureCaption = *caption;
        CheckValueLength(problems, img, "title", *caption, int(caption->size()), kCaptionLimit);
    }
    const QString src = NodeAttribute(img, "src").value_or(QString());
    if (!IsPictureDataUri(src)) {
        problems.push_back(ProblemAt(PassportProblemKind::NotPassport, img,
                                     QStringLiteral("%1: значение %2 не допускается")
                                         .arg(ElementPlace(img, "src"), ShownValue(src))));
        return;
    }
    const QByteArray text = src.mid(kPicturePrefix.size()).toLatin1();
    if (!IsWholeBase64(text)) {
        problems.push_back(ProblemAt(
            PassportProblemKind::Picture, img,
            QStringLiteral("%1: текст Base64 картинки неполон или продолжается после конца")
                .arg(ElementPlace(img, "src"))));
        return;
    }
    const QByteArray bytes = Base64DecodeToBytes(text);
    PassportPicture& picture = passport.picture;
    try {
        PictureDecoder decoder(bytes, QStringLiteral("картинка паспорта"));
        const PictureSize size = decoder.Size();
        if (FitPictureSize(size.width, size.height) == size) {
            picture.pixels = decoder.DecodeSampled(size);
            picture.jpeg = bytes;
        } else {
            PreparedPicture prepared = PreparePicture(decoder);
            picture.pixels = std::move(prepared.picture);
            picture.jpeg = std::move(prepared.jpeg);
            picture.prepared = true;
        }
    } catch (const AppError& error) {
        picture = PassportPicture();
        problems.push_back(
            ProblemAt(PassportProblemKind::Picture, img,
                      QStringLiteral("%1: %2").arg(ElementPlace(img, "src"), error.message())));
        return;
    }
    if (picture.jpeg.size() > kPictureFileLimit) {
        problems.push_back(ProblemAt(
            PassportProblemKind::Limit, img,
            QStringLiteral("%1: файл картинки занимает %2 байт, а программа берет не больше "
                           "%3")
                .arg(ElementPlace(img, "src"))
                .arg(picture.jpeg.size())
                .arg(kPictureFileLimit)));
    }
    const int width = NodeAttribute(img, "width").value_or(QString()).toInt();
    const int height = NodeAttribute(img, "height").value_or(QString()).toInt();
    if (width != picture.pixels.width || height != picture.pixels.height) {
        problems.push_back(
            ProblemAt(PassportProblemKind::Picture, img,
                      QStringLiteral("%1: размер %2 × %3 не совпадает с размером картинки %4 × %5")
                          .arg(ElementPlace(img))
                          .arg(width)
                          .arg(height)
                          .arg(picture.pixels.width)
                          .arg(picture.pixels.height)));
    }
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(picture.jpeg, kPictureBase64GroupsPerLine));
    input.pictureWidth = picture.pixels.width;
    input.pictureHeight = picture.pixels.height;
}
