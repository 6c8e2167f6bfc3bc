/*
 * Checks the XML text that BuildPassportXML makes and the file that WritePassportFile makes of it.
 * One test compares a full passport with a stored reference, one pins the header and the bytes of
 * the file, a table of cases looks for fragments in the one-line tree, and one reads values back
 * through a parser. The table's cases start from EmptyPassport, whose fixed year and time keep the
 * output the same from run to run, and change just the fields they are about.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "AppError.h"
#include "Base64.h"
#include "CodePages.h"
#include "PassportBuilders.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "TestFiles.h"
#include "XmlChecks.h"

// Lets the input travel as a column of the test table, through addColumn and QFETCH.
Q_DECLARE_METATYPE(PassportDocumentInput)

namespace {

constexpr qint64 kStored = 1384000000;  // 2013-11-09, a fixed clock

// The "empty save" case pins what this gives: sz_id 11, the fixed time, an empty title and empty
// elements for the rest.
PassportDocumentInput EmptyPassport() {
    PassportDocumentInput input;
    input.schoolYearId = kSchoolYear2013Id;
    input.storedUnixTime = kStored;
    return input;
}

PassportDocumentInput WithPicture(const QString& caption) {
    PassportDocumentInput input = EmptyPassport();
    input.picturePresent = true;
    // The line feed inside the base64 text matters: in an attribute it has to be written as &#10;,
    // because a parser turns a literal one into a space.
    input.pictureBase64 = QStringLiteral("/9j/AAAA\nBBBB");
    input.pictureWidth = 300;
    input.pictureHeight = 200;
    input.pictureCaption = caption;
    return input;
}

// The tree line of a document: the text between the header and the final CR LF.
QString TreeOf(const QString& document) {
    const qsizetype start = document.indexOf(QLatin1String("<velmora"));
    // The end is cut by length, since a memo may hold a CR LF of its own inside the tree. With 100
    // characters and the tree at 40, 100 - 40 - 2 leaves 58.
    return document.mid(start, document.size() - start - 2);
}

// One tag per line, so that a diff of the one-line tree points at the element that differs.
QByteArray TagPerLine(QByteArray text) {
    // text is a copy, so the caller's bytes stay as they are. A "<" in a value is escaped, so
    // within the tree "><" stands only between tags.
    return text.replace("><", ">\n<");
}

}  // namespace

class PassportDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullPassportMatchesReference();
    void textAndFileForm();
    // Qt Test pairs this with tree by the _data suffix and runs tree once for each row.
    void tree_data();
    void tree();
    void parserReadsValuesBack();
    void writeFailureRaises();
};

void PassportDocumentTest::fullPassportMatchesReference() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.ewz.xml"));
    WritePassportFile(path, BuildPassportXML(EdgePassport(), false));
    const QByteArray actual = ReadAll(path);
    // The schema comes before the reference: QCOMPARE leaves the test when it fails, so an update
    // run cannot store a passport that breaks the schema.
    QCOMPARE(PassportSchemaErrors(actual), QString());

    const QString reference = QStringLiteral(VELMORA_TEST_DATA_DIR "/passport/full.ewz.xml");
    // An update run goes on to the comparison below. The file object closes at the end of this
    // block, so the bytes read back are complete.
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_REFERENCES")) {
        QDir().mkpath(QFileInfo(reference).path());
        QFile out(reference);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual);
    }
    const QByteArray expected = ReadAll(reference);
    // The diff is printed before QFAIL, which returns from the test. noquote keeps its line breaks
    // as breaks, where quoted output would show them as escapes.
    if (actual != expected) {
        qWarning().noquote() << TextDiff(TagPerLine(expected), TagPerLine(actual));
        QFAIL(
            "the passport differs from tests/data/passport/full.ewz.xml (diff above; set "
            "VELMORA_UPDATE_REFERENCES=1 to accept it)");
    }
}

void PassportDocumentTest::textAndFileForm() {
    const QString text = BuildPassportXML(EdgePassport(), true);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(0), QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"));
    QCOMPARE(lines.at(0).size(), 38);
    // The declaration's 38 characters and the 2 of its CR LF put the header at index 40.
    QCOMPARE(text.indexOf(PassportHeader()), qsizetype(40));  // position 41 counting from 1
    QCOMPARE(lines.at(1),
             QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"preview.ewz.xsl\" ?>"));
    const auto tree = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("<velmora>"));
    });
    const qsizetype treeLine = tree - lines.begin();
    QCOMPARE(treeLine, qsizetype(12));
    QCOMPARE(lines.at(treeLine - 1), QStringLiteral("-->"));
    QVERIFY(text.endsWith(QLatin1String("</velmora>\r\n")));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preview.ewz.xml"));
    // Two writes to one path: the second has to replace the first whole, which the comparison of
    // the complete bytes below would show.
    WritePassportFile(path, QStringLiteral("old, longer text that must go"));
    WritePassportFile(path, text);
    const QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml"));
    // The text ends with one CR LF and the file with two, as the writer adds one of its own.
    QVERIFY(bytes.endsWith("</velmora>\r\n\r\n"));
    // The first three bytes are the byte-order mark EF BB BF; everything after them must equal the
    // text and the added CR LF.
    QCOMPARE(bytes.mid(3), (text + QStringLiteral("\r\n")).toUtf8());
    QCOMPARE(PassportSchemaErrors(bytes), QString());
}

void PassportDocumentTest::tree_data() {
    QTest::addColumn<PassportDocumentInput>("input");
    QTest::addColumn<bool>("forPreview");
    // Each fragment in present must occur in the tree and none in absent may. An empty list checks
    // nothing, so a row needs at least one entry in either.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // This fragment runs from the opening to the closing velmora tag, so finding it amounts to
    // comparing the whole tree. %1 is the title, the one place where preview and save differ for
    // an empty passport.
    const QString emptyTree = QStringLiteral(
        "<velmora><work title=\"%1\" sz_id=\"11\" stored=\"1384000000\" version=\"2.2\">"
        "<description/><specification/><manual/><subjects/><authors/><public_relations>"
        "<postal_code/><address/><phone/><email/></public_relations><comment/></work></velmora>");
    QTest::newRow("empty preview")
        << EmptyPassport() << true << QStringList{emptyTree.arg(QStringLiteral("Без названия"))}
        << QStringList{};
    QTest::newRow("empty save") << EmptyPassport() << false << QStringList{emptyTree.arg(QString())}
                                << QStringList{};
    PassportDocumentInput blankTitle = EmptyPassport();
    // White space alone counts as no title in a preview, so the placeholder is expected here too.
    blankTitle.title = QStringLiteral(" \t ");
    QTest::newRow("blank title in preview")
        << blankTitle << true << QStringList{QStringLiteral("title=\"Без названия\"")}
        << QStringList{};

    PassportDocumentInput languages = EmptyPassport();
    // Zeros are free places and give no element, so just 6 and 19 are expected.
    languages.subjectIds = {6, 19, 0, 0, 0};
    // The second flag gives sb_id 26, nested under subject 6. The fourth one brings in the
    // language named last, written by its trimmed title without an id.
    languages.languages = {false, true, false, true, QStringLiteral("  латынь  ")};
    QTest::newRow("languages under 6")
        << languages << false
        << QStringList{QStringLiteral("<subjects><subject sb_id=\"6\"><subject sb_id=\"26\"/>"
                                      "<subject title=\"латынь\"/></subject><subject sb_id=\"19\"/>"
                                      "</subjects>")}
        << QStringList{};
    PassportDocumentInput emptyOther = languages;
    // The first and third flags give 25 and 27. The fourth alone decides that the named language
    // is written, so an empty name still leaves a subject with title="".
    emptyOther.languages = {true, false, true, true, QString()};
    QTest::newRow("other language without a name")
        << emptyOther << false
        << QStringList{QStringLiteral("<subject sb_id=\"6\"><subject sb_id=\"25\"/><subject "
                                      "sb_id=\"27\"/><subject title=\"\"/></subject>")}
        << QStringList{};
    PassportDocumentInput noLinguistics = languages;
    // The language flags stay set, but without 6 among the subjects there is no element to nest
    // them in, and they are dropped.
    noLinguistics.subjectIds = {2, 19, 0, 0, 0};
    QTest::newRow("languages without 6")
        << noLinguistics << false
        << QStringList{QStringLiteral("<subjects><subject sb_id=\"2\"/><subject sb_id=\"19\"/>"
                                      "</subjects>")}
        << QStringList{};

    PassportDocumentInput people = EmptyPassport();
    // Names are expected trimmed, and a missing one as an empty attribute, not left out.
    people.authors = {Person("111-222-333", QStringLiteral("  Петров "), QStringLiteral("Иван"),
                             QStringLiteral("Ильич")),
                      Person("444-555-666", QStringLiteral("Сидорова"), QString(), QString())};
    people.teachers = {Person("777-888-999", QStringLiteral("Учителев"), QStringLiteral("\tПётр"),
                              QStringLiteral("Ильич "))};
    // The index counts teachers from 0, not all persons: 0 marks the teacher, though he is the
    // third person in the list.
    people.leaderIndex = 0;
    const QString students = QStringLiteral(
        "<authors><person p_id_full=\"111-222-333\" p_type=\"student\" surname=\"Петров\" "
        "name=\"Иван\" patronymic=\"Ильич\"/><person p_id_full=\"444-555-666\" p_type=\"student\" "
        "surname=\"Сидорова\" name=\"\" patronymic=\"\"/>");
    // Left open after the patronymic, so that a case can go on with the status or with "/>". The
    // second form proves that no attribute follows.
    const QString teacher = QStringLiteral(
        "<person p_id_full=\"777-888-999\" p_type=\"teacher\" surname=\"Учителев\" name=\"Пётр\" "
        "patronymic=\"Ильич\"");
    QTest::newRow("leader") << people << false
                            << QStringList{students + teacher +
                                           QStringLiteral(" status=\"leader\"/></authors>")}
                            << QStringList{};
    PassportDocumentInput noLeader = people;
    // With -1 nobody is the leader, and the status attribute must be missing altogether, not
    // empty.
    noLeader.leaderIndex = -1;
    QTest::newRow("no leader chosen")
        << noLeader << false << QStringList{teacher + QStringLiteral("/></authors>")}
        << QStringList{QStringLiteral("status")};
    // There is one teacher, so 1 is just past the end. It has to act like -1: no status, and no
    // read outside the list.
    noLeader.leaderIndex = 1;
    QTest::newRow("leader index past the teachers")
        << noLeader << false << QStringList{teacher + QStringLiteral("/></authors>")}
        << QStringList{QStringLiteral("status")};

    // Open at the end as well, so each case states what follows the height. The line feed of the
    // base64 text is expected as &#10;.
    const QString picture = QStringLiteral(
        "<img src=\"data:image/jpeg;base64,/9j/AAAA&#10;BBBB\" width=\"300\" height=\"200\"");
    QTest::newRow("picture before comment in a save")
        << WithPicture(QStringLiteral("Подпись")) << false
        << QStringList{picture + QStringLiteral(" title=\"Подпись\"/><comment/></work>")}
        << QStringList{};
    // A preview puts the picture last in work, after the comment, while a save puts it before;
    // both orders have to pass the schema.
    QTest::newRow("picture after comment in a preview")
        << WithPicture(QStringLiteral("Подпись")) << true
        << QStringList{QStringLiteral("<comment/>") + picture +
                       QStringLiteral(" title=\"Подпись\"/></work>")}
        << QStringList{};
    // A caption of spaces is neither trimmed nor dropped, unlike a blank title in a preview.
    QTest::newRow("blank caption kept")
        << WithPicture(QStringLiteral("   ")) << false
        << QStringList{picture + QStringLiteral(" title=\"   \"/>")} << QStringList{};
    // The "/>" right after the height shows that an empty caption gives no title attribute.
    QTest::newRow("empty caption, no title")
        << WithPicture(QString()) << false << QStringList{picture + QStringLiteral("/>")}
        << QStringList{};
    PassportDocumentInput noPicture = WithPicture(QStringLiteral("x"));
    // Data, size and caption are still filled in, so this flag alone must keep the img out.
    noPicture.picturePresent = false;
    QTest::newRow("no picture while add is enabled")
        << noPicture << false << QStringList{} << QStringList{QStringLiteral("<img")};

    PassportDocumentInput escaped = EmptyPassport();
    // In an attribute the double quote, "&" and "<" are escaped, while ">" and the apostrophe
    // stay. In element text the double quote stays too, so "&gt;" may not appear anywhere in this
    // tree.
    escaped.title = QStringLiteral("\"A&B\" <c> 'd'");
    escaped.description = QStringLiteral("x < y & \"z\" > w");
    QTest::newRow("quotes and ampersands")
        << escaped << false
        << QStringList{QStringLiteral("title=\"&quot;A&amp;B&quot; &lt;c> 'd'\""),
                       QStringLiteral("<description>x &lt; y &amp; \"z\" > w</description>")}
        << QStringList{QStringLiteral("&gt;")};

    // Element text cannot hold "]]>"; an attribute value can.
    PassportDocumentInput brackets = EmptyPassport();
    brackets.title = QStringLiteral("a]]>b");
    // Four tries at ">": after two brackets it is escaped, after one it is not, after three it is,
    // as the last two count, and with a space between it is not.
    brackets.description = QStringLiteral("]]>x]>y]]]>z]] >");
    // Brackets at the end of a text, and in manual a ">" that comes before them, form no "]]>" and
    // stay as they are.
    brackets.notes = QStringLiteral("]]");
    brackets.manual = QStringLiteral(">]]");
    QTest::newRow("greater-than after two brackets")
        << brackets << false
        << QStringList{QStringLiteral("title=\"a]]>b\""),
                       QStringLiteral("<description>]]&gt;x]>y]]]&gt;z]] ></description>"),
                       QStringLiteral("<manual>>]]</manual><subjects/>"),
                       QStringLiteral("<comment>]]</comment></work>")}
        << QStringList{};

    PassportDocumentInput control = EmptyPassport();
    // The forbidden characters vanish without a substitute, so "a" and "b" become neighbours. The
    // line feed is allowed and comes out as CR LF.
    control.description = QStringLiteral("a\x01") + QChar(0xFFFF) + QStringLiteral("b\x0B\nc");
    // The control characters shield the spaces from trimming, so "note" comes out only if they are
    // removed before the trim.
    control.notes = QStringLiteral("\x02 note \x1F");
    control.title = QStringLiteral("T") + QChar(0xD800);  // an unpaired surrogate
    control.authors = {Person("111-222-333", QStringLiteral("Ива\x07нов"), QStringLiteral("И"),
                              QStringLiteral("И"))};
    QTest::newRow("characters XML cannot carry")
        << control << false
        << QStringList{QStringLiteral("<description>ab\r\nc</description>"),
                       QStringLiteral("<comment>note</comment>"), QStringLiteral("title=\"T\""),
                       QStringLiteral("surname=\"Иванов\"")}
        << QStringList{};

    PassportDocumentInput memos = EmptyPassport();
    // A memo keeps its leading spaces and its empty last lines; each line feed becomes CR LF. Of
    // the three fields here only the email is trimmed.
    memos.manual = QStringLiteral("  one\ntwo\n\n");
    memos.techRequest = QStringLiteral("  kept  ");
    memos.email = QStringLiteral("\t a@b.example \n");
    QTest::newRow("memo lines and trimming")
        << memos << false
        << QStringList{QStringLiteral("<manual>  one\r\ntwo\r\n\r\n</manual>"),
                       QStringLiteral("<specification>  kept  </specification>"),
                       QStringLiteral("<email>a@b.example</email>")}
        << QStringList{};

    // A parser reads a literal CR in text as a line feed; only a memo's CR LF may stand as it is.
    PassportDocumentInput returns = EmptyPassport();
    // Here each CR becomes &#13; and the line feed after the first one stays literal, so a parser
    // gives back exactly this text.
    returns.techRequest = QStringLiteral("a\r\nb\rc");
    returns.phone = QStringLiteral("1\r2");
    // A CR LF already there must not grow into CR CR LF: both line ends, the mixed ones of this
    // value, come out as one CR LF each.
    returns.manual = QStringLiteral("x\r\ny\nz");
    QTest::newRow("carriage returns")
        << returns << false
        << QStringList{QStringLiteral("<specification>a&#13;\nb&#13;c</specification>"),
                       QStringLiteral("<phone>1&#13;2</phone>"),
                       QStringLiteral("<manual>x\r\ny\r\nz</manual>")}
        << QStringList{};
}

void PassportDocumentTest::tree() {
    QFETCH(PassportDocumentInput, input);
    QFETCH(bool, forPreview);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const QString document = BuildPassportXML(input, forPreview);
    const QString tree = TreeOf(document);
    for (const QString& fragment : present) {
        // The message is the whole tree, since the fragment alone would not tell what was written
        // in its place.
        QVERIFY2(tree.contains(fragment), qPrintable(tree));
    }
    for (const QString& fragment : absent) {
        QVERIFY2(!tree.contains(fragment), qPrintable(tree));
    }
    // The schema is checked on the whole document, header included, for each row of the table.
    QCOMPARE(PassportSchemaErrors(document.toUtf8()), QString());
}

void PassportDocumentTest::parserReadsValuesBack() {
    const PassportDocumentInput input = EdgePassport();
    const QByteArray document = BuildPassportXML(input, false).toUtf8();
    // Equality with the input shows that the line breaks written as character references survive
    // the parser's handling of attributes.
    QCOMPARE(ParsedAttribute(document, QStringLiteral("img"), QStringLiteral("src")),
             QStringLiteral("data:image/jpeg;base64,") + input.pictureBase64);
    QCOMPARE(ParsedAttribute(document, QStringLiteral("work"), QStringLiteral("title")),
             QStringLiteral("Прибор «Заря» & \"Луч\" <2013> ]]>"));
    QCOMPARE(ParsedAttribute(document, QStringLiteral("img"), QStringLiteral("title")),
             input.pictureCaption);
    // A parser turns CR LF in element text into a line feed, as XML prescribes.
    QCOMPARE(ParsedElementText(document, QStringLiteral("description")), input.description);

    PassportDocumentInput brackets = EmptyPassport();
    brackets.title = QStringLiteral("]]>");
    // Two occurrences of "]]>", the second with a bracket more before it and a ">" more after it.
    // Whatever the escaping, the parser must give back the same characters.
    brackets.description = QStringLiteral("a]]>b]]]>>");
    const QByteArray bracketed = BuildPassportXML(brackets, false).toUtf8();
    QCOMPARE(ParsedAttribute(bracketed, QStringLiteral("work"), QStringLiteral("title")),
             brackets.title);
    QCOMPARE(ParsedElementText(bracketed, QStringLiteral("description")), brackets.description);
}

void PassportDocumentTest::writeFailureRaises() {
    QTemporaryDir folder;
    // The folder "missing" is not made, so the file cannot be opened. The writer has to raise and
    // leave nothing at the path.
    const QString path = folder.filePath(QStringLiteral("missing/passport.ewz.xml"));
    QVERIFY_THROWS_EXCEPTION(AppError, WritePassportFile(path, QStringLiteral("x")));
    QVERIFY(!QFile::exists(path));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class stands in a source file.
QTEST_GUILESS_MAIN(PassportDocumentTest)
#include "passport_document_test.moc"
