#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AppError.h"
#include "XsltTransform.h"

namespace {

const QByteArray kDocument = QByteArrayLiteral(
    "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\" ?>\r\n"
    "<velmora><work title=\"\xD0\x9C\xD0\xB8\xD1\x80 &amp; &quot;\"/></velmora>\r\n");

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

QString ErrorOf(const QByteArray& stylesheet, const QByteArray& document) {
    try {
        ApplyStylesheetToText(stylesheet, document);
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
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
    QVERIFY2(page.startsWith("<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC "
                             "\"-//W3C//DTD XHTML 1.0 Strict//EN\""),
             page.constData());
    // UTF-8 text as it is, escaped where markup needs it.
    QVERIFY(page.contains("<title>\xD0\x9C\xD0\xB8\xD1\x80 &amp; \"</title>"));
    // An empty element other than a void one keeps its end tag, as an HTML reader needs.
    QVERIFY2(page.contains("<div style=\"clear: right\"></div>"), page.constData());
    QVERIFY(page.contains("<br />"));
}

void XsltTransformTest::reportsBrokenInput_data() {
    QTest::addColumn<QByteArray>("stylesheet");
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("document not well formed") << Stylesheet("<a/>") << QByteArray("<velmora>");
    QTest::newRow("empty document") << Stylesheet("<a/>") << QByteArray();
    QTest::newRow("stylesheet not XSLT") << QByteArray("<a/>") << kDocument;
    QTest::newRow("stylesheet stops itself")
        << Stylesheet("<xsl:message terminate=\"yes\">stop</xsl:message>") << kDocument;
}

void XsltTransformTest::reportsBrokenInput() {
    QFETCH(QByteArray, stylesheet);
    QFETCH(QByteArray, document);
    QVERIFY(ErrorOf(stylesheet, document)
                .startsWith(QStringLiteral("Ошибка построения страницы предпросмотра: ")));
}

void XsltTransformTest::readsNoOtherFile() {
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.xml")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("<s>hidden-words</s>");
    secret.close();
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    QByteArray page;
    try {
        page = ApplyStylesheetToText(
            Stylesheet("<r><xsl:value-of select=\"document('" + url + "')\"/></r>"), kDocument);
    } catch (const AppError&) {
        return;  // refusing the transformation is as good as refusing the file
    }
    QVERIFY2(!page.contains("hidden-words"), page.constData());
}

void XsltTransformTest::writesNoFile() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("written.txt"));
    const QByteArray url = QUrl::fromLocalFile(target).toEncoded();
    try {
        ApplyStylesheetToText(
            Stylesheet("<r><xsl:document href=\"" + url + "\">x</xsl:document></r>", "1.1"),
            kDocument);
    } catch (const AppError&) {
    }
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
    QCOMPARE(ErrorOf(Stylesheet("<a/>"), kDocument), QString());
    try {
        ApplyStylesheet(stylesheetPath, documentPath);
        QFAIL("a missing document must raise");
    } catch (const AppError& error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Не удается прочитать файл")));
    }
    QFile document(documentPath);
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(kDocument);
    document.close();
    QVERIFY(ApplyStylesheet(stylesheetPath, documentPath).contains("<r>1</r>"));
}

QTEST_GUILESS_MAIN(XsltTransformTest)
#include "xslt_transform_test.moc"
