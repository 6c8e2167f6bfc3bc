/*
 * Applies small stylesheets to a small document and checks the resulting page, the errors and the
 * limits on file access. The page is judged by its parsed tree: Parse reads it with libxml2 as XML
 * or as HTML, and Outline turns either tree into one line of text that can be compared with a
 * single expected string. For failures, ErrorOf turns the thrown AppError into its message, with
 * an empty string meaning success.
 */
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AppError.h"
#include "XsltTransform.h"

namespace {

// Holds a byte order mark, Windows line ends, a stylesheet instruction, non-Latin UTF-8 text and
// escaped markup characters, so each successful run has to cope with all of them. The stylesheet
// used is the one passed to the call, not the x.xsl named here.
const QByteArray kDocument = QByteArrayLiteral(
    "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\" ?>\r\n"
    "<velmora><work title=\"\xD0\x9C\xD0\xB8\xD1\x80 &amp; &quot;\"/></velmora>\r\n");

// Wraps the body in a template for the document root; the body is inserted as it stands and must
// be well-formed XML. The XHTML document type matters: by it libxml2 chooses XHTML output, which
// adds the meta element with the character set and writes an empty div with a separate end tag.
QByteArray Stylesheet(const QByteArray& body, const QByteArray& version = "1.0") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<xsl:stylesheet version=\"" +
           version +
           "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output doctype-public=\"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "doctype-system=\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"/>"
           "<xsl:template match=\"/\">" +
           body + "</xsl:template></xsl:stylesheet>";
}

// Only AppError is caught; any other exception goes on to the caller and fails the test.
QString ErrorOf(const QByteArray& stylesheet, const QByteArray& document) {
    try {
        ApplyStylesheetToText(stylesheet, document);
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

// What a parser made of a page: its tree in outline, and what the parser complained about.
struct ParsedPage {
    QString outline;
    QString errors;
    QString publicId;  // of the document type declaration
    QString rootNamespace;
};

// name[attribute=value ...](children) for elements, "text" for text that is not only blanks;
// declarations, processing instructions and comments are left out.
QString Outline(const xmlNode* node) {
    QString out;
    for (; node != nullptr; node = node->next) {
        const QString content =
            node->content != nullptr
                ? QString::fromUtf8(reinterpret_cast<const char*>(node->content))
                : QString();
        if (node->type == XML_TEXT_NODE && !content.trimmed().isEmpty()) {
            out += QLatin1Char('"') + content + QLatin1Char('"');
        } else if (node->type == XML_ELEMENT_NODE) {
            out += QString::fromUtf8(reinterpret_cast<const char*>(node->name));
            QStringList attributes;
            for (const xmlAttr* attribute = node->properties; attribute;
                 attribute = attribute->next) {
                const QString name =
                    QString::fromUtf8(reinterpret_cast<const char*>(attribute->name));
                if (name == QLatin1String("xmlns")) {
                    continue;  // the HTML parser keeps the namespace declaration as an attribute
                }
                // libxml2 returns a newly allocated copy with entities resolved, which has to be
                // released with xmlFree once the QString holds it.
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
                attributes << name + QLatin1Char('=') +
                                  QString::fromUtf8(reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
            if (!attributes.isEmpty()) {
                out += QLatin1Char('[') + attributes.join(QLatin1Char(' ')) + QLatin1Char(']');
            }
            out += QLatin1Char('(') + Outline(node->children) + QLatin1Char(')');
        }
    }
    return out;
}

// The context is the QString registered in Parse; messages are appended, so one page can collect
// several.
void CollectError(void* context, xmlErrorPtr error) {
    if (error != nullptr && error->message != nullptr) {
        *static_cast<QString*>(context) += QString::fromUtf8(error->message);
    }
}

// Parses the page as a browser does by its name: as XML (.xhtml), or as HTML (.html).
ParsedPage Parse(const QByteArray& page, bool asHtml) {
    ParsedPage parsed;
    // The handler outlives this call unless it is reset, and it points into a local variable. It
    // is therefore removed right after parsing, before either return.
    xmlSetStructuredErrorFunc(&parsed.errors, CollectError);
    // The HTML parser is told the encoding, while the XML parser works it out from the page, UTF-8
    // being the default when none is declared. NONET keeps both from fetching anything over the
    // network, such as the DTD.
    xmlDoc* doc = asHtml ? htmlReadMemory(page.constData(), int(page.size()), "page.html", "UTF-8",
                                          HTML_PARSE_NONET)
                         : xmlReadMemory(page.constData(), int(page.size()), "page.xhtml", nullptr,
                                         XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // Adds an error of its own, so that a parse without a result is noticed even if the parser
    // sent no message.
    if (doc == nullptr) {
        parsed.errors += QStringLiteral("(no document)");
        return parsed;
    }
    parsed.outline = Outline(doc->children);
    if (doc->intSubset != nullptr && doc->intSubset->ExternalID != nullptr) {
        parsed.publicId =
            QString::fromUtf8(reinterpret_cast<const char*>(doc->intSubset->ExternalID));
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root != nullptr && root->ns != nullptr) {
        parsed.rootNamespace = QString::fromUtf8(reinterpret_cast<const char*>(root->ns->href));
    }
    // Frees the whole tree, root and document type included, so every string has to be copied out
    // before this.
    xmlFreeDoc(doc);
    return parsed;
}

}  // namespace

class XsltTransformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesXhtmlThatBothParsersRead();
    void reportsBrokenInput_data();
    void reportsBrokenInput();
    void readsNoOtherFile();
    void writesNoFile();
    void readsFilesFromPaths();
};

void XsltTransformTest::writesXhtmlThatBothParsersRead() {
    const QByteArray page = ApplyStylesheetToText(
        Stylesheet("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
                   "<xsl:value-of select=\"velmora/work/@title\"/></title></head>"
                   "<body><div style=\"clear: right\"/><p><br/></p></body></html>"),
        kDocument);
    // The same tree for both: UTF-8 text as it is, markup characters read back as text, the
    // declared character set, and the empty div closed, so that the HTML reader does not take the
    // paragraph into it.
    const QString expected = QStringLiteral(
        "html(head(meta[http-equiv=Content-Type content=text/html; charset=UTF-8]()"
        "title(\"Мир & \"\"))body(div[style=clear: right]()p(br())))");

    const ParsedPage xml = Parse(page, false);
    QVERIFY2(xml.errors.isEmpty(), qPrintable(xml.errors));
    QCOMPARE(xml.outline, expected);
    QCOMPARE(xml.publicId, QStringLiteral("-//W3C//DTD XHTML 1.0 Strict//EN"));
    QCOMPARE(xml.rootNamespace, QStringLiteral("http://www.w3.org/1999/xhtml"));
    // The declaration names no encoding, so an XML reader takes the page as UTF-8.
    QVERIFY2(page.startsWith("<?xml version=\"1.0\"?>\n<!DOCTYPE html"), page.constData());

    const ParsedPage html = Parse(page, true);
    QVERIFY2(html.errors.isEmpty(), qPrintable(html.errors));
    QCOMPARE(html.outline, expected);
}

void XsltTransformTest::reportsBrokenInput_data() {
    QTest::addColumn<QByteArray>("stylesheet");
    QTest::addColumn<QByteArray>("document");
    // The rows fail at different stages: parsing the document, compiling a stylesheet whose root
    // is not XSLT, and running a valid one that ends itself. All must surface with the same
    // opening words.
    QTest::newRow("document not well formed") << Stylesheet("<a/>") << QByteArray("<velmora>");
    QTest::newRow("empty document") << Stylesheet("<a/>") << QByteArray();
    QTest::newRow("stylesheet not XSLT") << QByteArray("<a/>") << kDocument;
    QTest::newRow("stylesheet stops itself")
        << Stylesheet("<xsl:message terminate=\"yes\">stop</xsl:message>") << kDocument;
}

void XsltTransformTest::reportsBrokenInput() {
    QFETCH(QByteArray, stylesheet);
    QFETCH(QByteArray, document);
    // A run that wrongly succeeds gives an empty string, which fails this check as well.
    QVERIFY(ErrorOf(stylesheet, document)
                .startsWith(QStringLiteral("Ошибка построения страницы предпросмотра: ")));
}

void XsltTransformTest::readsNoOtherFile() {
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.xml")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The file exists and is well formed, so a failure to read it cannot be put down to a missing
    // or broken file.
    secret.write("<s>hidden-words</s>");
    secret.close();
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    // The processor's security check refuses the read, and the transformation fails with it.
    const QString error =
        ErrorOf(Stylesheet("<r><xsl:value-of select=\"document('" + url + "')\"/></r>"), kDocument);
    QVERIFY2(
        error.contains(QStringLiteral("read rights for %1 denied").arg(QString::fromUtf8(url))),
        qPrintable(error));
    // An error message could itself carry the contents of a file, so it is searched for them too.
    QVERIFY2(!error.contains(QStringLiteral("hidden-words")), qPrintable(error));
}

void XsltTransformTest::writesNoFile() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("written.txt"));
    const QByteArray url = QUrl::fromLocalFile(target).toEncoded();
    // The version is 1.1 here because xsl:document comes from the XSLT 1.1 draft.
    const QString error = ErrorOf(
        Stylesheet("<r><xsl:document href=\"" + url + "\">x</xsl:document></r>", "1.1"), kDocument);
    QVERIFY2(
        error.contains(QStringLiteral("write rights for %1 denied").arg(QString::fromUtf8(url))),
        qPrintable(error));
    QVERIFY(!QFile::exists(target));
}

void XsltTransformTest::readsFilesFromPaths() {
    QTemporaryDir dir;
    const QString stylesheetPath = dir.filePath(QStringLiteral("s.xsl"));
    const QString documentPath = dir.filePath(QStringLiteral("d.xml"));
    QFile stylesheet(stylesheetPath);
    QVERIFY(stylesheet.open(QIODevice::WriteOnly));
    stylesheet.write(Stylesheet("<r><xsl:value-of select=\"count(//work)\"/></r>"));
    stylesheet.close();
    // A control run: the stylesheet wrapper and the document work together when passed as text, so
    // failures below come from the files.
    QCOMPARE(ErrorOf(Stylesheet("<a/>"), kDocument), QString());
    try {
        // The stylesheet is already on disk and the document is not, so the reading error can only
        // concern the document. The document is created after this step for that reason.
        ApplyStylesheet(stylesheetPath, documentPath);
        QFAIL("a missing document must raise");
    } catch (const AppError& error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Не удается прочитать файл")));
    }
    QFile document(documentPath);
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(kDocument);
    document.close();
    // The document has one work element, so count(//work) gives 1; this shows that both files were
    // read and used.
    QVERIFY(ApplyStylesheet(stylesheetPath, documentPath).contains("<r>1</r>"));
}

QTEST_GUILESS_MAIN(XsltTransformTest)
#include "xslt_transform_test.moc"
