/*
 * Turns a libjpeg message code into one Russian sentence for the user. A switch on the code sorts
 * failures into those with a sentence of their own, kinds of JPEG the program does not read, and
 * damage, where unlisted codes also end. For the two marker errors the code alone is not enough:
 * the marker number in the parameter picks the wording and, for an unknown marker, also decides
 * between an unsupported kind and damage.
 */
#include "PictureFailure.h"

#include "JpegLib.h"

namespace {

QString Unsupported(const QString& file, const QString& kind) {
    // Both texts go into one arg call, here and in Damaged: it fills the places in a single pass,
    // so a file name that itself contains %2 is shown unchanged.
    return QStringLiteral(
               "Изображение «%1» записано в разновидности JPEG, которую программа не "
               "читает: %2")
        .arg(file, kind);
}

QString Damaged(const QString& file, const QString& detail) {
    return QStringLiteral("Файл изображения «%1» повреждён, изображение не удается прочитать (%2)")
        .arg(file, detail);
}

QString MarkerName(int marker) {
    // toUpper applies to the digits alone, so 195 gives 0xC3 with a small x.
    return QStringLiteral("0x") + QString::number(marker, 16).toUpper();
}

// The kind of JPEG that a frame marker libjpeg does not read announces.
QString FrameKind(int marker) {
    switch (marker) {
        case 0xC3:
        case 0xCB:
            return QStringLiteral("сжатие без потерь");
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return QStringLiteral("иерархическое сжатие");
        default:
            return QStringLiteral("неизвестный способ сжатия (маркер %1)").arg(MarkerName(marker));
    }
}

// Markers of JPEG's extensions, as opposed to bytes that only look like a marker in damaged data.
QString ExtensionKind(int marker) {
    switch (marker) {
        case 0xDE:  // define hierarchical progression
        case 0xDF:  // expand reference components
            return QStringLiteral("иерархическое сжатие");
        case 0xF7:  // JPEG-LS frame
        case 0xF8:  // JPEG-LS parameters
            return QStringLiteral("сжатие без потерь JPEG-LS");
        default:
            if (marker == 0xC8 || (marker >= 0xF0 && marker <= 0xFD)) {
                return QStringLiteral("расширение формата (маркер %1)").arg(MarkerName(marker));
            }
            // Empty tells the caller that the marker is no known extension, so 0xBF is reported as
            // damage.
            return {};
    }
}

}  // namespace

QString PictureFailureMessage(const QString& file, const PictureFailure& failure) {
    switch (failure.code) {
        case JERR_INPUT_EMPTY:
            return QStringLiteral("Файл «%1» пуст: в нём нет изображения JPEG").arg(file);
        case JERR_NO_SOI:
            return QStringLiteral("Файл «%1» не является изображением JPEG").arg(file);
        case JWRN_JPEG_EOF:
            return QStringLiteral(
                       "Файл изображения «%1» обрывается: изображение JPEG записано в "
                       "нём не полностью")
                .arg(file);
        // Memory ran out, or the temporary storage that stands in for it failed, so the message
        // does not blame the file.
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
        case JERR_TFILE_CREATE:
            return QStringLiteral("Не хватает памяти, чтобы прочитать изображение «%1»").arg(file);
        case JERR_SOF_UNSUPPORTED:
            return Unsupported(file, FrameKind(failure.parameter));
        case JERR_UNKNOWN_MARKER: {
            const QString kind = ExtensionKind(failure.parameter);
            return kind.isEmpty() ? Damaged(file, failure.detail) : Unsupported(file, kind);
        }
        // The parameter is the picture's precision here, not a marker: 12 gives «12 бит на цвет
        // вместо 8».
        case JERR_BAD_PRECISION:
            return Unsupported(file,
                               QStringLiteral("%1 бит на цвет вместо 8").arg(failure.parameter));
        case JERR_CONVERSION_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
            return Unsupported(file, QStringLiteral("цвета, которые программа не переводит в RGB"));
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
            return Unsupported(file, QStringLiteral("способ записи, которого библиотека JPEG не "
                                                    "знает (%1)")
                                         .arg(failure.detail));
        default:
            return Damaged(file, failure.detail);
    }
}
