/*
 * These helpers let tests judge passport documents with parsers independent of the code that
 * writes them: libxml2 checks against the schema, and Qt's stream reader fetches single values.
 * Problems in a document come back as text or as a null string, so the test decides what they
 * mean. The schema is parsed once and shared by all checks in the process.
 */
#include "XmlChecks.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

#include "XsltTransform.h"

namespace {

// libxml2 calls this for each problem, with context pointing to the QString that gathers them. Its
// messages normally end in a newline, so the entries stand on separate lines.
void CollectError(void* context, xmlErrorPtr error) {
    if (error != nullptr && error->message != nullptr) {
        *static_cast<QString*>(context) +=
            QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message));
    }
}

struct SchemaFree {
    void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};

xmlSchemaPtr PassportSchema() {
    // The static is set up on the first call and freed at program exit. A schema that fails to
    // parse stays null for later calls too, without another attempt.
    static const std::unique_ptr<xmlSchema, SchemaFree> schema([] {
        const QByteArray path =
            QFile::encodeName(QStringLiteral(VELMORA_SOURCE_DIR "/resources/passport.xsd"));
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.constData());
        xmlSchemaPtr parsed = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }());
    return schema.get();
}

// The file closes as the function returns, which flushes it before diff reads it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

}  // namespace

QString PassportSchemaErrors(const QByteArray& document) {
    xmlSchemaPtr schema = PassportSchema();
    if (schema == nullptr) {
        return QStringLiteral("resources/passport.xsd does not parse");
    }
    QString errors;
    // Set after the schema is loaded, so errors holds reports about the document alone.
    xmlSetStructuredErrorFunc(&errors, CollectError);
    // NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(document.constData(), int(document.size()), "passport.ewz.xml",
                                  nullptr, XML_PARSE_NONET);
    if (doc != nullptr) {
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(validator, CollectError, &errors);
        // An empty result means valid, so a failure without any report needs a text of its own.
        if (xmlSchemaValidateDoc(validator, doc) != 0 && errors.isEmpty()) {
            errors = QStringLiteral("invalid");
        }
        xmlSchemaFreeValidCtxt(validator);
        xmlFreeDoc(doc);
    } else if (errors.isEmpty()) {
        errors = QStringLiteral("does not parse");
    }
    // The handler points at the local errors, so it must be removed before this function returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return errors;
}

// The first element of that name decides: if it lacks the attribute, later ones are not searched.
QString ParsedAttribute(const QByteArray& document, const QString& elementName,
                        const QString& name) {
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == elementName) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!attributes.hasAttribute(name)) {
                return {};
            }
            const QString value = attributes.value(name).toString();
            // Keeps an attribute that is present but empty apart from a missing one: title=""
            // gives an empty, non-null string.
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return {};
}

QString ParsedElementText(const QByteArray& document, const QString& elementName) {
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == elementName) {
            // By default the reader raises an error at a child element, so this suits elements
            // that hold text only.
            return reader.readElementText();
        }
    }
    return {};
}

QByteArray TransformWithStylesheet(const QByteArray& stylesheet, const QByteArray& document) {
    return ApplyStylesheetToText(stylesheet, document);
}

QByteArray TextDiff(const QByteArray& expected, const QByteArray& actual) {
    QTemporaryDir folder;
    WriteBytes(folder.filePath(QStringLiteral("expected")), expected);
    WriteBytes(folder.filePath(QStringLiteral("actual")), actual);
    QProcess diff;
    // Running inside the folder keeps its random path out of the diff's header lines.
    diff.setWorkingDirectory(folder.path());
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), QStringLiteral("--text"),
                                        QStringLiteral("expected"), QStringLiteral("actual")});
    // False when diff cannot be started as well as when it takes over ten seconds. The exit code
    // is not checked, since diff exits with 1 merely because the texts differ.
    if (!diff.waitForFinished(10000)) {
        return "(no diff program)";
    }
    return diff.readAllStandardOutput();
}
