/*
 * Decodes the embedded stylesheet and stores it in the working folder, reporting a decoding
 * failure and a writing failure with the same message.
 */
#include "PreviewTemplate.h"

#include <QFileInfo>

#include "AppError.h"
#include "Base64.h"
#include "SafeFiles.h"
#include "WorkingFolder.h"

namespace {

QString WriteErrorMessage() {
    return QStringLiteral("Ошибка записи файла шаблона во временную папку");
}

}  // namespace

QByteArray PreviewTemplateBytes() {
    // Decoded in one pass into a buffer of the size the decoder may fill; never more than the area.
    QByteArray bytes(Base64DecodedCapacity(PreviewTemplateBase64Length), Qt::Uninitialized);
    const int written =
        Base64Decode(PreviewTemplateBase64, reinterpret_cast<unsigned char*>(bytes.data()),
                     PreviewTemplateBase64Length);
    // A negative result counts as a failure; the limit itself is allowed, so 64000 bytes pass and
    // 64001 raise the error.
    if (written < 0 || written > kStylesheetArea) {
        throw AppError(WriteErrorMessage());
    }
    // Bytes past written may be uninitialised, so they must be cut off before the array is used.
    bytes.truncate(written);
    return bytes;
}

void WritePreviewTemplate(const QString& folder) {
    const QString path = folder + QLatin1String(kPreviewStylesheetName);
    const QByteArray bytes = PreviewTemplateBytes();
    try {
        WriteFileReplacing(path, bytes);
    } catch (const AppError&) {
        throw AppError(WriteErrorMessage());
    }
    if (!QFileInfo::exists(path)) {
        throw AppError(WriteErrorMessage());
    }
}
