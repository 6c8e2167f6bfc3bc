#pragma once

#include <QByteArray>
#include <QString>

// What libxml2 reports when it validates a passport document (file bytes or text as UTF-8) against
// resources/passport.xsd; empty when the document is valid.
QString PassportSchemaErrors(const QByteArray& document);

// The value of the first attribute name on an element elementName, as an XML parser reads it back;
// a null string when there is none.
QString ParsedAttribute(const QByteArray& document, const QString& elementName,
                        const QString& name);

// The text of the first element elementName as an XML parser reads it back.
QString ParsedElementText(const QByteArray& document, const QString& elementName);

// The output of a stylesheet applied to a document, both given as bytes; raises AppError.
QByteArray TransformWithStylesheet(const QByteArray& stylesheet, const QByteArray& document);

// A unified diff of two texts made by the system's diff program, for failure messages.
QByteArray TextDiff(const QByteArray& expected, const QByteArray& actual);
