#pragma once

#include <QByteArray>
#include <QString>

// The preview stylesheet "preview.ewz.xsl" as the program stores it: one line of padded Base64
// text, made from resources/preview.ewz.xsl when the program is built.
extern const char PreviewTemplateBase64[];
extern const int PreviewTemplateBase64Length;

// The most stylesheet bytes the program decodes into; the build refuses a larger stylesheet.
inline constexpr int kStylesheetArea = 64000;

// The stylesheet file's bytes, decoded from the stored text.
QByteArray PreviewTemplateBytes();

// Writes the stylesheet to folder + "preview.ewz.xsl" (plain concatenation: an empty folder means
// the current folder), replacing an earlier file and never writing through a link. Raises
// AppError("Ошибка записи файла шаблона во временную папку") when the file cannot be written or is
// missing afterwards.
void WritePreviewTemplate(const QString& folder);
