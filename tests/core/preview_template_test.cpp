/*
 * Checks the passport stylesheet in three forms: the Base64 text built into the program, the file
 * written from it, and the HTML page it produces. The page checks wrap small XML fragments with
 * Passport, run them through the stylesheet with Page, and look for exact pieces of markup, so
 * whitespace and attribute order in the expected strings count. Picture attributes are instead
 * read back as parsed values, which leaves their escaping and order free. The file checks work in
 * temporary folders of their own and compare the bytes written with PreviewTemplateBytes.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "AppError.h"
#include "FileSystemChecks.h"
#include "PreviewTemplate.h"
#include "TestFiles.h"
#include "XmlChecks.h"

namespace {

// A passport document around one work's attributes and children.
QByteArray Passport(const QByteArray& workAttributes, const QByteArray& children) {
    // Both arguments go in unescaped, so callers pass well-formed XML. No encoding is declared,
    // which makes a parser read the document as UTF-8.
    return "<?xml version=\"1.0\"?><velmora><work " + workAttributes + ">" + children +
           "</work></velmora>";
}

// Uses the built-in bytes rather than a written file, so the page checks do not depend on
// WritePreviewTemplate.
QByteArray Page(const QByteArray& document) {
    return TransformWithStylesheet(PreviewTemplateBytes(), document);
}

const QByteArray kSite = VELMORA_FESTIVAL_SITE_ADDRESS;

// The line breaks and tabs at both ends belong to the expected value; the comparison is exact.
const QString kAlt = QStringLiteral(
    "\n\t\t\t\tИзображение к работе. Оно не поддерживается устаревшими версиями Internet Explorer "
    "до 8-й включительно. Для просмотра паспорта используйте браузеры Firefox, Opera, "
    "Safari.\n\t\t\t");

}  // namespace

class PreviewTemplateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedFormIsOnePaddedLine();
    void writesIdenticalFilesTwice();
    void emptyFolderMeansCurrentFolder();
    void replacesLinkWithoutFollowingIt();
    void unwritableFolderRaises();
    void page_data();
    void page();
    void pictureAttributes_data();
    void pictureAttributes();
    void pageWithoutWork();
};

// Ties the stored text to its declared length, its Base64 form and the stylesheet made by the
// build.
void PreviewTemplateTest::storedFormIsOnePaddedLine() {
    const QByteArray stored(PreviewTemplateBase64, PreviewTemplateBase64Length);
    // Equal lengths show that the text ends where the constant says and has no zero byte inside.
    QCOMPARE(qstrlen(PreviewTemplateBase64), size_t(PreviewTemplateBase64Length));
    QVERIFY(!stored.contains('\n') && !stored.contains('\r'));
    // Padded Base64 comes in groups of four characters, so a remainder would mean lost characters
    // or missing padding.
    QCOMPARE(stored.size() % 4, 0);
    const QByteArray bytes = PreviewTemplateBytes();
    QVERIFY(bytes.size() <= kStylesheetArea);
    // Comparing with the file in the build tree catches an embedded copy that has fallen behind
    // it.
    QCOMPARE(bytes, ReadAll(QStringLiteral(VELMORA_BINARY_DIR "/resources/preview.ewz.xsl")));
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"));
    QVERIFY(!bytes.contains('\r'));
    // Every build setting and the icon were filled in.
    QVERIFY(!bytes.contains("@XSL_") && !bytes.contains("@VELMORA_"));
}

// The second write meets an existing file and must replace it whole: appending would double the
// content, and anything that varies between runs would show as a difference.
void PreviewTemplateTest::writesIdenticalFilesTwice() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preview.ewz.xsl"));
    WritePreviewTemplate(folder.path() + QLatin1Char('/'));
    const QByteArray first = ReadAll(path);
    WritePreviewTemplate(folder.path() + QLatin1Char('/'));
    QCOMPARE(ReadAll(path), first);
    QCOMPARE(first, PreviewTemplateBytes());
}

void PreviewTemplateTest::emptyFolderMeansCurrentFolder() {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    WritePreviewTemplate(QString());
    // The current folder belongs to the whole process, and a failed QCOMPARE leaves the function
    // at once, so it is restored before the comparison.
    QDir::setCurrent(previous);
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("preview.ewz.xsl"))), PreviewTemplateBytes());
}

// Writing through the link would overwrite its target. The link itself has to give way to a
// regular file, with the target's content unchanged.
void PreviewTemplateTest::replacesLinkWithoutFollowingIt() {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("elsewhere.txt"));
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    targetFile.write("keep me");
    targetFile.close();
    const QString path = folder.filePath(QStringLiteral("preview.ewz.xsl"));
    const QString whyNot = MakeSymbolicLink(target, path);
    // A non-empty result is the reason no link could be made; the test is then skipped with that
    // reason instead of failing.
    if (!whyNot.isEmpty()) {
        QSKIP(qPrintable(whyNot));
    }
    WritePreviewTemplate(folder.path() + QLatin1Char('/'));
    QCOMPARE(ReadAll(target), QByteArray("keep me"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadAll(path), PreviewTemplateBytes());
}

// The folder is missing rather than write-protected, so the write fails even for an account that
// may write anywhere.
void PreviewTemplateTest::unwritableFolderRaises() {
    QTemporaryDir folder;
    try {
        WritePreviewTemplate(folder.filePath(QStringLiteral("missing/")));
        // Reached only when nothing was thrown; without it a silent failure to write would pass.
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Ошибка записи файла шаблона во временную папку"));
    }
}

// Each row gives a document, the fragments its page must contain and those it must not. The
// fragments are UTF-8 bytes, so a no-break space is written as C2 A0.
void PreviewTemplateTest::page_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");

    // The attributes most rows share; with sz_id 11 the page shows the school year 2013 / 2014.
    const QByteArray work = "title=\"Заря\" sz_id=\"11\" stored=\"1\"";
    QTest::newRow("page title and heading")
        << Passport(work, "")
        << QByteArrayList{"<title>Заря – Паспорт работы фестиваля «Вельмора»</title>",
                          "<h1>Заря</h1>",
                          "<p id=\"right_title\">Электронный паспорт работы,<br />"
                          "\xC2\xA0представленной на\xC2\xA0фестиваль «Вельмора»</p>",
                          "<link rel=\"icon\" type=\"image/ico\" "
                          "href=\"data:image/ico;base64,AAABAAEAEBAAAAEAIABoBAAAFgAAA"}
        << QByteArrayList{"<img"};
    // An empty subjects element counts as no choice, and the line stays on the page with a
    // placeholder text.
    QTest::newRow("no section") << Passport(work, "<subjects/>")
                                << QByteArrayList{"<p><b>Раздел:</b> не выбран</p>"}
                                << QByteArrayList{};
    QTest::newRow("one section") << Passport(work, "<subjects><subject sb_id=\"8\"/></subjects>")
                                 << QByteArrayList{"<p><b>Раздел:</b> <a href=\"" + kSite +
                                                   "/subjects/8/\">"
                                                   "Математика</a></p>"}
                                 << QByteArrayList{"не выбран"};
    // The label turns plural, and the ids are sorted as text: \"10\" comes before \"2\" although
    // the document lists 2 first.
    QTest::newRow("two sections in textual order")
        << Passport(work, "<subjects><subject sb_id=\"2\"/><subject sb_id=\"10\"/></subjects>")
        << QByteArrayList{"<b>Разделы:</b> <a href=\"" + kSite +
                          "/subjects/10/\">"
                          "Экономика, социология и право</a>; <a href=\"" +
                          kSite +
                          "/"
                          "subjects/2/\">Биология</a></p>"}
        << QByteArrayList{};
    // Only the outer subjects are listed, so 26 inside 6 leaves no link. Ids without a known name
    // keep their link and show a question mark, and text order gives 23, 25, 6.
    QTest::newRow("unknown ids and nested languages")
        << Passport(work,
                    "<subjects><subject sb_id=\"6\"><subject sb_id=\"26\"/><subject title=\"x\"/>"
                    "</subject><subject sb_id=\"23\"/><subject sb_id=\"25\"/></subjects>")
        << QByteArrayList{"<b>Разделы:</b> <a href=\"" + kSite +
                          "/subjects/23/\">?</a>; "
                          "<a href=\"" +
                          kSite +
                          "/subjects/25/\">?</a>; "
                          "<a href=\"" +
                          kSite +
                          "/subjects/6/\">Лингвистика (русский и "
                          "иностранные языки)</a></p>"}
        << QByteArrayList{"subjects/26/"};
    QTest::newRow("school year") << Passport(work, "")
                                 << QByteArrayList{"<p><b>Учебный год:</b> 2013 / 2014</p>"}
                                 << QByteArrayList{};
    // XPath turns a missing or non-numeric value into NaN, and the page prints it instead of
    // dropping the line or failing.
    QTest::newRow("school year missing")
        << Passport("title=\"Заря\"", "") << QByteArrayList{"<b>Учебный год:</b> NaN / NaN</p>"}
        << QByteArrayList{};
    QTest::newRow("school year not a number")
        << Passport("title=\"Заря\" sz_id=\"одиннадцать\"", "")
        << QByteArrayList{"<b>Учебный год:</b> NaN / NaN</p>"} << QByteArrayList{};
    // Students and teachers go to separate lists, each sorted by p_id_full: 222 and 111 swap
    // places, as do 900 and 800. A guest appears in neither, and the leader status is not printed.
    // An empty patronymic still leaves the space before it, hence the blank after the second Ю.
    QTest::newRow("persons sorted by identifier")
        << Passport(work,
                    "<authors><person p_id_full=\"222-000-000\" p_type=\"student\" surname=\"Б\" "
                    "name=\"Б\" patronymic=\"Б\"/><person p_id_full=\"111-000-000\" "
                    "p_type=\"student\" surname=\"А\" name=\"А\" patronymic=\"А\"/><person "
                    "p_id_full=\"900-000-000\" p_type=\"teacher\" surname=\"Я\" name=\"Я\" "
                    "patronymic=\"Я\" status=\"leader\"/><person p_id_full=\"800-000-000\" "
                    "p_type=\"teacher\" surname=\"Ю\" name=\"Ю\" patronymic=\"\"/><person "
                    "p_id_full=\"555-000-000\" p_type=\"guest\" surname=\"Гость\" name=\"Г\" "
                    "patronymic=\"Г\"/></authors>")
        << QByteArrayList{"<dt>Автор(ы):</dt>\n      <ul>\n        <li>[<a href=\"" + kSite +
                          "/persons/111-000-000/\">111-000-000</a>] А А А</li>\n"
                          "        <li>[<a href=\"" +
                          kSite +
                          "/persons/222-000-000/\">"
                          "222-000-000</a>] Б Б Б</li>\n      </ul>\n      <dt>Руководитель(и):"
                          "</dt>\n      <ul>\n        <li>[<a href=\"" +
                          kSite +
                          "/"
                          "persons/800-000-000/\">800-000-000</a>] Ю Ю </li>\n        <li>[<a "
                          "href=\"" +
                          kSite +
                          "/persons/900-000-000/\">900-000-000</a>]"
                          " Я Я Я</li>\n      </ul>"}
        << QByteArrayList{"Гость", "leader"};
    QTest::newRow("empty lists stay")
        << Passport(work, "<authors/>")
        << QByteArrayList{"<dt>Автор(ы):</dt>\n      <ul></ul>\n      <dt>Руководитель(и):</dt>\n"
                          "      <ul></ul>"}
        << QByteArrayList{};
    // The first fragment stops after \"<img \" and the second starts at \"/>\"; the attributes
    // between them are left to pictureAttributes.
    QTest::newRow("picture block")
        << Passport(work,
                    "<img src=\"data:image/jpeg;base64,AA==\" width=\"1\" height=\"2\" "
                    "title=\"Вид «сбоку»\"/>")
        << QByteArrayList{"<div class=\"div_image_right\">\n      <img ",
                          "/>\n      <p>Вид «сбоку»</p>\n    </div>"}
        << QByteArrayList{};
    QTest::newRow("picture without caption")
        << Passport(work, "<img src=\"data:image/jpeg;base64,AA==\" width=\"1\" height=\"2\"/>")
        << QByteArrayList{"/>\n      <p></p>\n    </div>"} << QByteArrayList{};
    // The ampersand must come out escaped again, and the postal code and address are joined into
    // one line with a comma.
    QTest::newRow("texts and contacts")
        << Passport(work,
                    "<description>Опис&amp;ание</description><specification>Тех</specification>"
                    "<manual>Как</manual><public_relations><postal_code>123456</postal_code>"
                    "<address>ул. Примерная</address><phone>+7 1</phone><email>a@b.example</email>"
                    "</public_relations><comment>Ком</comment>")
        << QByteArrayList{"<dt>Описание работы:</dt>\n      <dd>Опис&amp;ание</dd>",
                          "<dt>Технические требования:</dt>\n      <dd>Тех</dd>",
                          "<dt>Порядок знакомства:</dt>\n      <dd>Как</dd>",
                          "<dt>Контактная информация:</dt>\n      <dd>Адрес: 123456, ул. Примерная"
                          "</dd>\n      <dd>Телефон: +7 1</dd>\n      <dd>Эл. адрес: <a href=\""
                          "mailto:a@b.example\">a@b.example</a></dd>\n      <dt>Комментарии:</dt>"
                          "\n      <dd>Ком</dd>\n    </dl>\n    <hr />\n    <div id=\"footer\">"}
        << QByteArrayList{};
}

// A failed check prints the whole page, since the missing fragment alone would not show what was
// produced instead.
void PreviewTemplateTest::page() {
    QFETCH(QByteArray, document);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);

    const QByteArray page = Page(document);
    for (const QByteArray& fragment : present) {
        QVERIFY2(page.contains(fragment), page.constData());
    }
    for (const QByteArray& fragment : absent) {
        QVERIFY2(!page.contains(fragment), page.constData());
    }
    QXmlStreamReader reader(page);
    // Reading to the end proves the page is well-formed XML, which matching fragments cannot. The
    // loop also stops on damaged input, because atEnd turns true after an error.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

// Each row must list exactly four values in the order src, width, height, title, since
// pictureAttributes pairs them with names by position.
void PreviewTemplateTest::pictureAttributes_data() {
    QTest::addColumn<QByteArray>("img");
    QTest::addColumn<QStringList>("expected");  // src, width, height, title

    // The line break is given as a character reference because XML parsing turns a raw one inside
    // an attribute into a space. The spaces around the title must survive too.
    QTest::newRow("every attribute")
        << QByteArray(
               "<img src=\"data:image/jpeg;base64,/9j/&#10;AA==\" width=\"120\" "
               "height=\"90\" title=\" Вид «сбоку» \"/>")
        << QStringList{QStringLiteral("data:image/jpeg;base64,/9j/\nAA=="), QStringLiteral("120"),
                       QStringLiteral("90"), QStringLiteral(" Вид «сбоку» ")};
    QTest::newRow("no title") << QByteArray("<img src=\"s\" width=\"1\" height=\"2\"/>")
                              << QStringList{QStringLiteral("s"), QStringLiteral("1"),
                                             QStringLiteral("2"), QString()};
    QTest::newRow("nothing") << QByteArray("<img/>")
                             << QStringList{QString(), QString(), QString(), QString()};
}

void PreviewTemplateTest::pictureAttributes() {
    QFETCH(QByteArray, img);
    QFETCH(QStringList, expected);

    const QByteArray page = Page(Passport("title=\"Заря\"", img));
    const QString names[] = {QStringLiteral("src"), QStringLiteral("width"),
                             QStringLiteral("height"), QStringLiteral("title"),
                             QStringLiteral("alt")};
    // The alt text is the same for every row, so it is added here as the fifth value, matching the
    // last of the names.
    expected << kAlt;
    for (int i = 0; i < 5; ++i) {
        const QString value = ParsedAttribute(page, QStringLiteral("img"), names[i]);
        // Null needs a check of its own, because QCOMPARE treats a null and an empty QString as
        // equal.
        QVERIFY2(!value.isNull(), qPrintable(names[i]));  // written even when the source lacks it
        QCOMPARE(value, expected[i].isNull() ? QStringLiteral("") : expected[i]);
    }
}

// Without a work element the page keeps its head and has an empty body. The title starts with a
// space and a dash, as no work title stands before them.
void PreviewTemplateTest::pageWithoutWork() {
    const QByteArray page = Page("<?xml version=\"1.0\"?><velmora/>");
    QVERIFY2(page.contains("<head>"), page.constData());
    // An empty element may be written in either form, and both are accepted.
    QVERIFY2(page.contains("<body></body>") || page.contains("<body />"), page.constData());
    QVERIFY(page.contains("<title> – Паспорт работы фестиваля «Вельмора»</title>"));
    QVERIFY(!page.contains("<h1"));
}

QTEST_GUILESS_MAIN(PreviewTemplateTest)
#include "preview_template_test.moc"
