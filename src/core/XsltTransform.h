#pragma once

#include <QByteArray>
#include <QString>

// Applies an XSLT 1.0 stylesheet to a document and returns the result serialised as the
// stylesheet's output declarations say. Neither the network nor any other file is reached, and the
// stylesheet may write nothing. Raises AppError with the parser's or processor's reason.
QByteArray ApplyStylesheet(const QString& stylesheetPath, const QString& documentPath);

// The same for texts already in memory.
QByteArray ApplyStylesheetToText(const QByteArray& stylesheet, const QByteArray& document);
