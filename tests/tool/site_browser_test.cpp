/*
 * Builds a site once with ewz site and looks at it through a real browser and through the PDF it
 * prints. Browse writes a list of steps to a JSON file, hands it to a Python script that drives
 * Chromium, and gets back one result for each step, which the tests address by position. Print
 * uses the same script to make a PDF, and Tool runs command-line programs that read text and
 * pictures out of it. The tests share the site and leave it unchanged, so their order does not
 * matter.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "EwzRun.h"
#include "site_fixture.h"

// The site as a jury member meets it: opened from its folder in headless Chromium, searched and
// filtered from the keyboard, at 200 % zoom, and printed as the festival's collection.
class SiteBrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. A skip here skips all of them, so a machine without Chromium
    // reports no failure.
    void initTestCase();
    void indexSearchedAndFiltered();
    void workPageShowsMarkupAsText();
    void printedCollection();

private:
    // Runs the steps in one tab of the browser (see site_browser.py); the results in order.
    QJsonArray Browse(const QJsonArray& steps);
    // Prints the page to pdf as the browser's print does; false when it could not.
    bool Print(const QString& page, const QString& pdf);
    // The page name is appended before the conversion to a URL, so it must be a plain path; a
    // "#..." part has to be added to the result, or it would be escaped as part of the file name.
    QString Url(const QString& page) const {
        return QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("site/") + page)).toString();
    }
    QString Tool(const QString& name, const QStringList& arguments);

    // One folder for the whole class, unlike a folder made in init: the site is generated a single
    // time.
    QTemporaryDir m_folder;
    QString m_chromium;
};

namespace {

// A step is an object with one member, for example {"type": "сИДОров"}.
QJsonObject Step(const char* kind, const QJsonValue& value) {
    return QJsonObject{{QLatin1String(kind), value}};
}

// The titles of the cards that the filters leave in view.
const char kShownTitles[] =
    "[...document.querySelectorAll('.card')].filter(c => c.offsetParent !== null)"
    ".map(c => c.querySelector('h3').textContent)";
// True when nothing sticks out sideways, so that the reader need not scroll across the page.
const char kFitsWidth[] = "document.documentElement.scrollWidth <= window.innerWidth";

// A value that is not an array gives an empty list, and an item that is not a string gives an
// empty string; a failed step thus shows up as a difference in the comparison.
QStringList Strings(const QJsonValue& value) {
    QStringList strings;
    for (const auto& item : value.toArray()) {
        strings << item.toString();
    }
    return strings;
}

}  // namespace

void SiteBrowserTest::initTestCase() {
    m_chromium = qEnvironmentVariable("VELMORA_CHROMIUM");
    if (m_chromium.isEmpty()) {
        QSKIP("no chromium: apt-get install chromium (site_browser_test.sh looks for it)");
    }
    QVERIFY(m_folder.isValid());
    WriteFestival(m_folder.path());
    // The unreadable passport would make the command exit with 1, and the check below wants a run
    // without problems of that kind.
    QFile::remove(m_folder.filePath(QStringLiteral("in/broken.ewz.xml")));
    const EwzRun run = RunEwz({QStringLiteral("site"), QStringLiteral("in"), QStringLiteral("-o"),
                               QStringLiteral("site")},
                              m_folder.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

QJsonArray SiteBrowserTest::Browse(const QJsonArray& steps) {
    const QString file = m_folder.filePath(QStringLiteral("steps.json"));
    WriteAll(file, QJsonDocument(steps).toJson());
    QProcess browser;
    // VELMORA_SOURCE_DIR must be defined by the build as a string literal, since it is joined to
    // the path at compile time.
    browser.start(
        QStringLiteral("python3"),
        {QStringLiteral(VELMORA_SOURCE_DIR "/tests/tool/site_browser.py"), m_chromium, file});
    // waitForFinished is also false when the program could not be started. The empty array
    // returned then fails the size check of the caller before any result is read by index.
    if (!browser.waitForFinished(120000) || browser.exitCode() != 0) {
        qWarning("%s", browser.readAllStandardError().constData());
        browser.kill();
        return {};
    }
    return QJsonDocument::fromJson(browser.readAllStandardOutput()).array();
}

bool SiteBrowserTest::Print(const QString& page, const QString& pdf) {
    QProcess browser;
    browser.start(QStringLiteral("python3"),
                  {QStringLiteral(VELMORA_SOURCE_DIR "/tests/tool/site_browser.py"), m_chromium,
                   QStringLiteral("--print"), Url(page), pdf});
    // Both conditions are needed: a script that ended in time may still have failed to print.
    return browser.waitForFinished(150000) && browser.exitCode() == 0;
}

// Does not report failure. A program that is missing gives an empty string, which the checks on
// the text then turn into a failed test.
QString SiteBrowserTest::Tool(const QString& name, const QStringList& arguments) {
    QProcess tool;
    tool.start(name, arguments);
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void SiteBrowserTest::indexSearchedAndFiltered() {
    // Steps that return nothing useful, such as navigate or type, still take a place in the
    // results. The numbers below are positions in this list counted from 0, so a step put in the
    // middle shifts those after it.
    const QJsonArray results = Browse({
        Step("navigate", Url(QStringLiteral("index.html"))),
        Step("eval", QStringLiteral("document.documentElement.lang")),
        Step("eval", QStringLiteral("[...document.querySelectorAll('main h2')].map(h => "
                                    "h.textContent)")),
        Step("eval", QLatin1String(kShownTitles)),
        // Every picture, scrolled to as a reader would, is a file the page shows.
        Step("eval", QStringLiteral("(async () => { const widths = []; for (const i of "
                                    "document.images) { i.scrollIntoView(); await i.decode()"
                                    ".catch(() => {}); widths.push(i.naturalWidth); } return "
                                    "widths; })()")),
        // Typed into the search box, found in any letter case.
        Step("eval", QStringLiteral("document.getElementById('search').focus()")),
        Step("type", QStringLiteral("сИДОров")),
        Step("eval", QLatin1String(kShownTitles)),
        Step("eval", QStringLiteral("document.getElementById('status').textContent")),
        // The section chosen from the keyboard: the first after "all" is biology.
        Step("eval", QStringLiteral("(() => { const s = document.getElementById('search'); "
                                    "s.value = ''; s.dispatchEvent(new Event('input')); "
                                    "document.getElementById('section-filter').focus(); })()")),
        Step("key", QStringLiteral("ArrowDown")),
        Step("eval", QLatin1String(kShownTitles)),
        // A filtered index passed on as an address.
        Step("navigate", QStringLiteral("about:blank")),
        Step("navigate", Url(QStringLiteral("index.html")) +
                             QStringLiteral("#section=19&q=%D0%BB%D0%B5%D1%81")),
        Step("eval", QLatin1String(kShownTitles)),
        Step("viewport", QJsonArray{640, 800, 2}),
        Step("eval", QLatin1String(kFitsWidth)),
    });
    // Checked before anything else, because the indexes up to 16 depend on it.
    QCOMPARE(results.size(), 17);
    QCOMPARE(results[1].toString(), QStringLiteral("ru"));
    QCOMPARE(Strings(results[2]),
             QStringList({QStringLiteral("Биология (2 работы)"),
                          QStringLiteral("Литературное творчество (2 работы)")}));
    // Three works make four cards: the one with markup in its title belongs to both sections and
    // is shown in each.
    QCOMPARE(Strings(results[3]),
             QStringList({QStringLiteral("Модель солнечной системы"), kMarkupTitle, kMarkupTitle,
                          QStringLiteral("Стихи о лесе")}));
    // Three of the four cards have a picture, each 40 pixels wide. The script swallows a failed
    // decode, so a broken picture would show as 0 here rather than stop the run.
    QCOMPARE(results[4].toArray(), QJsonArray({40, 40, 40}));
    QCOMPARE(Strings(results[7]), QStringList({kMarkupTitle, kMarkupTitle}));
    // Two cards are in view but they are the same work, and the status counts works.
    QCOMPARE(results[8].toString(), QStringLiteral("Найдено: 1 работа"));
    QCOMPARE(Strings(results[11]),
             QStringList({QStringLiteral("Модель солнечной системы"), kMarkupTitle}));
    // Each section has two works, so a section alone would leave two cards; one card means that
    // the query in the address was applied too. The visit to about:blank makes the browser load
    // the page anew, as a change of the part after "#" alone would not.
    QCOMPARE(Strings(results[14]), QStringList({QStringLiteral("Стихи о лесе")}));
    // A view 640 wide at a scale of 2 is what a window of 1280 pixels leaves at 200 % zoom.
    QVERIFY(results[16].toBool());
}

void SiteBrowserTest::workPageShowsMarkupAsText() {
    const QJsonArray results = Browse({
        Step("navigate", Url(QStringLiteral("works/00002.html"))),
        Step("eval", QStringLiteral("document.querySelector('h1').textContent")),
        Step("eval", QStringLiteral("[document.scripts.length, document.images.length, "
                                    "document.querySelector('figcaption').textContent, "
                                    "document.querySelector('.memo').textContent]")),
        Step("eval", QStringLiteral("document.images[0].decode().then(() => "
                                    "document.images[0].naturalWidth)")),
        Step("viewport", QJsonArray{640, 800, 2}),
        Step("eval", QLatin1String(kFitsWidth)),
    });
    QCOMPARE(results.size(), 6);
    // textContent gives the text after the browser has parsed the page, so equality means the tags
    // in the title arrived as characters and not as elements.
    QCOMPARE(results[1].toString(), kMarkupTitle);
    const QJsonArray page = results[2].toArray();
    // One script and one picture are the page's own; markup from the passport taken as HTML would
    // raise these counts.
    QCOMPARE(page[0].toInt(), 1);
    QCOMPARE(page[1].toInt(), 1);
    QCOMPARE(page[2].toString(), kMarkupCaption);
    // The memo begins with a closing tag, which would end its element early if it were not
    // escaped.
    QVERIFY(page[3].toString().startsWith(QStringLiteral("</dd><script src=")));
    // decode() fails for a picture that cannot be shown, so a width of 40 means the file was found
    // and read.
    QCOMPARE(results[3].toInt(), 40);
    QVERIFY(results[5].toBool());
}

void SiteBrowserTest::printedCollection() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QSKIP("no pdftotext: apt-get install poppler-utils");
    }
    const QString pdf = m_folder.filePath(QStringLiteral("collection.pdf"));
    QVERIFY(Print(QStringLiteral("index.html"), pdf));
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    // If pdfinfo gives no such line, the captured text is empty and the number 0, which the next
    // check rejects.
    const int pages = pagesLine.match(Tool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
    QCOMPARE(pages, 3);  // the title, then each section from a page of its own
    QStringList text;
    // The PDF counts its pages from 1 and the list from 0, so page 2, the first section, is
    // text[1].
    for (int page = 1; page <= pages; ++page) {
        const QString number = QString::number(page);
        text << Tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                      QStringLiteral("-")})
                    .trimmed();
    }
    QVERIFY(text[0].startsWith(QStringLiteral("Работы фестиваля «Вельмора»")));
    QVERIFY2(text[1].startsWith(QStringLiteral("Биология (2 работы)")), qPrintable(text[1]));
    QVERIFY2(text[2].startsWith(QStringLiteral("Литературное творчество (2 работы)")),
             qPrintable(text[2]));
    for (const QString& shown :
         {QStringLiteral("Модель солнечной системы"), QStringLiteral("Подпись"),
          QStringLiteral("Иванова Анна Петровна"), QStringLiteral("Петров Сергей Иванович"),
          QStringLiteral("Описание работы."), QStringLiteral("Вторая строка.")}) {
        QVERIFY2(text[1].contains(shown), qPrintable(shown));
    }
    // The search controls are of no use on paper, so their label must not be printed.
    QVERIFY(!text.join(QLatin1Char('\n')).contains(QStringLiteral("Поиск")));
    // The pictures are printed: one for each card that has one.
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .trimmed()
                                   .split(QLatin1Char('\n'));
    // pdfimages -list puts two heading lines above its rows: five lines mean three pictures.
    QVERIFY2(images.size() - 2 == 3, qPrintable(images.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(SiteBrowserTest)
#include "site_browser_test.moc"
