// The picture of a passport file, taken as the window takes an added one.
#include "PassportPicture.h"

#include <libxml/tree.h>

#include <array>
#include <string_view>

#include "AppError.h"
#include "Base64.h"
#include "FieldLimits.h"
#include "PassportNodes.h"
#include "picture/PictureCodec.h"

namespace {

const QLatin1String kPicturePrefix("data:image/jpeg;base64,");

enum class CharacterClass : unsigned char { Base64, Pad, Blank, Other };

constexpr std::array<CharacterClass, 128> kCharacterClasses = [] {
    std::array<CharacterClass, 128> classes{};
    classes.fill(CharacterClass::Other);
    for (const char c :
         std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")) {
        classes[std::size_t(static_cast<unsigned char>(c))] = CharacterClass::Base64;
    }
    classes['='] = CharacterClass::Pad;
    for (const char c : std::string_view(" \t\n\r")) {
        classes[std::size_t(static_cast<unsigned char>(c))] = CharacterClass::Blank;
    }
    return classes;
}();

enum class Base64Shape { Whole, NotBase64, Incomplete };

// The text of src after the prefix, in one pass: the schema's pattern (only Base64 characters,
// blanks and line breaks; the reader checks it here instead of through the schema, see
// PassportXml.cpp), and whole groups of four padded only at the end, which the decoder itself
// would not insist on. compact receives the characters without the blanks.
Base64Shape ShapeOfBase64(const QString& src, QByteArray& compact) {
    compact.resize(src.size() - kPicturePrefix.size());
    char* out = compact.data();
    qsizetype pads = 0;
    bool padInside = false;
    for (qsizetype i = kPicturePrefix.size(); i < src.size(); ++i) {
        const char16_t c = src.at(i).unicode();
        const CharacterClass kind =
            c < kCharacterClasses.size() ? kCharacterClasses[c] : CharacterClass::Other;
        switch (kind) {
            case CharacterClass::Other:
                return Base64Shape::NotBase64;
            case CharacterClass::Blank:
                continue;
            case CharacterClass::Pad:
                ++pads;
                break;
            case CharacterClass::Base64:
                padInside = padInside || pads > 0;
                break;
        }
        *out++ = char(c);
    }
    compact.truncate(out - compact.constData());
    return padInside || compact.size() % 4 != 0 || pads > 2 ? Base64Shape::Incomplete
                                                            : Base64Shape::Whole;
}

}  // namespace

// The picture as an added one would be: a JPEG that fits 300 × 300 keeps its bytes, a larger one
// is scaled and encoded. Either way the size attributes must be the size shown.
void ReadPassportPicture(xmlNode* img, ReadPassport& passport,
                         std::vector<PassportProblem>& problems, PassportReading reading) {
    PassportDocumentInput& input = passport.input;
    input.picturePresent = true;
    if (const std::optional<QString> caption = NodeAttribute(img, "title")) {
        input.pictureCaption = *caption;
        CheckValueLength(problems, img, "title", *caption, int(caption->size()), kCaptionLimit);
    }
    const QString src = NodeAttribute(img, "src").value_or(QString());
    QByteArray text;
    const Base64Shape shape =
        src.startsWith(kPicturePrefix) ? ShapeOfBase64(src, text) : Base64Shape::NotBase64;
    if (shape == Base64Shape::NotBase64) {
        problems.push_back(ProblemAt(PassportProblemKind::NotPassport, img,
                                     QStringLiteral("%1: значение %2 не допускается")
                                         .arg(ElementPlace(img, "src"), ShownValue(src))));
        return;
    }
    if (shape == Base64Shape::Incomplete) {
        problems.push_back(ProblemAt(
            PassportProblemKind::Picture, img,
            QStringLiteral("%1: текст Base64 картинки неполон или продолжается после конца")
                .arg(ElementPlace(img, "src"))));
        return;
    }
    const QByteArray bytes = Base64DecodeToBytes(text);
    PassportPicture& picture = passport.picture;
    PictureSize size;   // the picture's own, upright
    PictureSize shown;  // the size the window shows: the picture's own, or fitted into 300 × 300
    try {
        PictureDecoder decoder(bytes, QStringLiteral("картинка паспорта"));
        size = decoder.Size();
        picture.fileSize = size;
        shown = FitPictureSize(size.width, size.height);
        if (reading == PassportReading::VerdictOnly) {
            decoder.Verify();
            picture.jpeg = bytes;
        } else if (shown == size) {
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
    // A larger picture is encoded anew, far below the limit; only a kept one can pass it.
    if (shown == size && picture.jpeg.size() > kPictureFileLimit) {
        problems.push_back(ProblemAt(
            PassportProblemKind::Limit, img,
            QStringLiteral("%1: файл картинки занимает %2 байт, а программа берет не больше "
                           "%3")
                .arg(ElementPlace(img, "src"), QString::number(picture.jpeg.size()),
                     QString::number(kPictureFileLimit))));
    }
    const int width = NodeAttribute(img, "width").value_or(QString()).toInt();
    const int height = NodeAttribute(img, "height").value_or(QString()).toInt();
    if (width != shown.width || height != shown.height) {
        problems.push_back(
            ProblemAt(PassportProblemKind::Picture, img,
                      QStringLiteral("%1: размер %2 × %3 не совпадает с размером картинки %4 × %5")
                          .arg(ElementPlace(img), QString::number(width), QString::number(height),
                               QString::number(shown.width), QString::number(shown.height))));
    }
    if (reading == PassportReading::ForWindow) {
        input.pictureBase64 =
            QString::fromLatin1(Base64EncodeToBytes(picture.jpeg, kPictureBase64GroupsPerLine));
    }
    input.pictureWidth = shown.width;
    input.pictureHeight = shown.height;
}
