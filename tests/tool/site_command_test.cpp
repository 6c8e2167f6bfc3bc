/*
 * Runs ewz site on a small festival and reads the files it writes, without a browser. The tests
 * cover the committee's site, the public one, the equality of sites made from passports and from a
 * database, and the cases that must be refused. A fresh folder with the festival is made before
 * each test and each data row, so a test may delete or overwrite its inputs. The PostgreSQL
 * cluster is started once and shared.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "TestDatabases.h"
#include "site_fixture.h"

// ewz site: the works as a static site, from the files and from both databases, for the
// committee and in public. The browser's side is in site_browser_test.cpp.
class SiteCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void committeeSiteOfFiles();
    void publicSiteHoldsNoPersonalData();
    void sameSiteFromFilesAndDatabase_data();
    void sameSiteFromFilesAndDatabase();
    void foldersAndDatabasesRefused();

private:
    // The arguments use names relative to the test's own folder, which is passed along with them.
    EwzRun Site(const QStringList& arguments) {
        return RunEwz(QStringList{QStringLiteral("site")} + arguments, m_folder->path());
    }
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    // Owned here for the whole run; NewTestDatabase is lent a plain pointer.
    std::unique_ptr<PostgresCluster> m_cluster;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void SiteCommandTest::initTestCase() {
    m_cluster = StartTestCluster();
    // A null cluster counts as no failure at this point; only one that exists and reports an error
    // stops the tests.
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void SiteCommandTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    WriteFestival(m_folder->path());
}

void SiteCommandTest::committeeSiteOfFiles() {
    const EwzRun run = Site({QStringLiteral("in"), QStringLiteral("-o"), QStringLiteral("site")});
    QCOMPARE(run.exitCode, 1);  // broken.ewz.xml is no passport
    // The site is still written when one file is bad, so the checks below go on after exit code 1.
    QVERIFY2(run.err.contains("broken.ewz.xml"), run.err.constData());
    const QString index = QString::fromUtf8(ReadAll(Path(QStringLiteral("site/index.html"))));
    QVERIFY(index.contains(QStringLiteral("Биология <span class=\"count\">(2 работы)")));
    QVERIFY(
        index.contains(QStringLiteral("Литературное творчество <span class=\"count\">(2 "
                                      "работы)")));
    // Cards are counted per section, so the work that stands in two sections counts twice.
    QCOMPARE(index.count(QStringLiteral("class=\"card\"")), 4);
    // A card's picture is a file of the site, loaded lazily, its caption as its text.
    QVERIFY(
        index.contains(QStringLiteral("<img src=\"pictures/00001.jpg\" width=\"40\" "
                                      "height=\"30\" alt=\"Подпись\" loading=\"lazy\"")));
    // The picture is compared byte for byte: it must come out as it went into the passport. The
    // third work has none, and no file may be made for it.
    QCOMPARE(ReadAll(Path(QStringLiteral("site/pictures/00001.jpg"))), FixtureJpeg(40, 30));
    QVERIFY(!QFile::exists(Path(QStringLiteral("site/pictures/00003.jpg"))));

    // Markup in a passport is text: the only elements are the site's own.
    const QString markup =
        QString::fromUtf8(ReadAll(Path(QStringLiteral("site/works/00002.html"))));
    QVERIFY(
        markup.contains(QStringLiteral("&lt;script&gt;alert(&#39;title&#39;)&lt;/script&gt; "
                                       "&amp; &lt;b&gt;Опыт&lt;/b&gt;")));
    // Inside an attribute the quotes matter as well as the angle brackets; the caption must stay
    // within alt.
    QVERIFY(markup.contains(QStringLiteral("alt=\"&lt;img src=x onerror=alert(1)&gt; Подпись\"")));
    for (const QString& page : {index, markup}) {
        // Exactly one script element for each page, the site's own. The escaped title contains
        // "&lt;script", which this count does not match.
        QCOMPARE(page.count(QStringLiteral("<script")), 1);
        QVERIFY(!page.contains(QStringLiteral("<b>Опыт")));
        QVERIFY(!page.contains(QStringLiteral("<img src=x")));
        QVERIFY(page.contains(QStringLiteral("<html lang=\"ru\">")));
        QVERIFY(page.contains(QStringLiteral("content=\"default-src 'none'; script-src 'self'")));
    }
    QVERIFY(markup.contains(QStringLiteral("[234-567-869] Сидоров Пётр Ильич")));

    // The committee's page: every file with problems, what they are, whom to ask.
    const QString problems = QString::fromUtf8(ReadAll(Path(QStringLiteral("site/problems.html"))));
    // The two files are the broken passport and the third work, whose problem is in the check
    // digits.
    QVERIFY2(problems.contains(QStringLiteral("Файлов с замечаниями: 2")), qPrintable(problems));
    QVERIFY(problems.contains(Shown(QStringLiteral("in/broken.ewz.xml"))));
    QVERIFY(problems.contains(QStringLiteral("[not-xml]")));
    // A work that could be read is named by its title with a link to its page; the broken file has
    // no page and appears by its path.
    QVERIFY(problems.contains(QStringLiteral("<a href=\"works/00003.html\">Стихи о лесе</a>")));
    QVERIFY(problems.contains(QStringLiteral("<a href=\"mailto:school@example.ru\">")));
    QVERIFY(problems.contains(QStringLiteral("телефон +7 (000) 000-00-00")));
    QVERIFY(problems.contains(QStringLiteral("[check-digits]")));
    QVERIFY(!problems.contains(QStringLiteral("in/a.ewz.xml")));
}

void SiteCommandTest::publicSiteHoldsNoPersonalData() {
    // Written over a committee's site of the same folder: its problems page must not stay.
    QCOMPARE(Site({QStringLiteral("in"), QStringLiteral("-o"), QStringLiteral("site")}).exitCode,
             1);
    // The second run is allowed into a folder that is not empty because that folder holds an
    // earlier site; compare the refusal of a foreign folder in the last test.
    QCOMPARE(Site({QStringLiteral("in"), QStringLiteral("-o"), QStringLiteral("site"),
                   QStringLiteral("--public")})
                 .exitCode,
             1);
    const QMap<QString, QByteArray> files = SiteFiles(Path(QStringLiteral("site")));
    // SiteFiles names files at the top with a leading "./" but those in subfolders without it.
    // With a plain "problems.html" this check would pass whatever the folder held.
    QVERIFY(!files.contains(QStringLiteral("./problems.html")));
    // Also shows that the map is filled; on an empty one the loop below would check nothing.
    QVERIFY(files.contains(QStringLiteral("works/00003.html")));
    for (auto file = files.begin(); file != files.end(); ++file) {
        for (const QString& personal : PersonalData()) {
            // Looks at the raw bytes of every file, scripts and pictures included, and names the
            // file and the text found.
            QVERIFY2(!file.value().contains(personal.toUtf8()),
                     qPrintable(file.key() + QStringLiteral(" holds ") + personal));
        }
    }
    // The public still sees the work's people, texts and picture.
    const QByteArray page = files.value(QStringLiteral("works/00001.html"));
    QVERIFY(page.contains("Иванова Анна Петровна"));
    QVERIFY(page.contains("Петров Сергей Иванович"));
    QVERIFY(page.contains("Windows XP"));
    QVERIFY(page.contains("../pictures/00001.jpg"));
}

void SiteCommandTest::sameSiteFromFilesAndDatabase_data() {
    AddDatabaseRows();
}

void SiteCommandTest::sameSiteFromFilesAndDatabase() {
    QFETCH(bool, postgres);
    // Without the broken passport both import and site can end with 0, and both sources describe
    // the same works.
    QFile::remove(Path(QStringLiteral("in/broken.ewz.xml")));
    const TestDatabase database =
        NewTestDatabase(postgres, QStringLiteral("festival"), m_folder->path(), m_cluster.get());
    const EwzRun import = RunEwz(
        {QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("--db"), database.target},
        m_folder->path());
    QVERIFY2(import.exitCode == 0, import.err.constData());
    const QStringList before = DumpAll(database);
    // Kept for SQLite, where the target is a file that can be read; for PostgreSQL the dump alone
    // is compared.
    const QByteArray fileBefore = postgres ? QByteArray() : ReadAll(database.target);
    // The empty mode is the committee's site. The public one is then written over it in the same
    // two folders, so a problems page left behind would be noticed below.
    for (const QString& mode : {QString(), QStringLiteral("--public")}) {
        QStringList fromFiles{QStringLiteral("in"), QStringLiteral("-o"), QStringLiteral("files")};
        QStringList fromDatabase{QStringLiteral("--db"), database.target, QStringLiteral("-o"),
                                 QStringLiteral("db")};
        if (!mode.isEmpty()) {
            fromFiles << mode;
            fromDatabase << mode;
        }
        QCOMPARE(Site(fromFiles).exitCode, 0);
        const EwzRun run = Site(fromDatabase);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QMap<QString, QByteArray> files = SiteFiles(Path(QStringLiteral("files")));
        // The names are compared first, because the loop goes through the files of one side and
        // would miss extra ones on the other.
        QCOMPARE(SiteFiles(Path(QStringLiteral("db"))).keys(), files.keys());
        for (auto file = files.begin(); file != files.end(); ++file) {
            QVERIFY2(SiteFiles(Path(QStringLiteral("db"))).value(file.key()) == file.value(),
                     qPrintable(file.key()));
        }
        QCOMPARE(files.contains(QStringLiteral("./problems.html")), mode.isEmpty());
    }
    // Read only: nothing in the database changed.
    QCOMPARE(DumpAll(database), before);
    if (!postgres) {
        // Stricter than the dump: opening the database for reading must not alter a single byte of
        // the file.
        QCOMPARE(ReadAll(database.target), fileBefore);
    }
}

void SiteCommandTest::foldersAndDatabasesRefused() {
    const QStringList out{QStringLiteral("-o"), QStringLiteral("site")};
    // The command line: a source, only one of them, and a folder.
    QCOMPARE(Site({QStringLiteral("in")}).exitCode, 2);
    // With -o but no source. The case above is the reverse, a source without a folder, and the one
    // below gives two sources at once.
    QCOMPARE(Site(out).exitCode, 2);
    QCOMPARE(
        Site(QStringList{QStringLiteral("in"), QStringLiteral("--db"), QStringLiteral("x.sqlite")} +
             out)
            .exitCode,
        2);
    // A folder that holds something else is left alone.
    QDir(m_folder->path()).mkpath(QStringLiteral("other"));
    // A file with a name the site itself would use, so an overwrite would be seen in its content.
    WriteAll(Path(QStringLiteral("other/index.html")), "mine");
    const EwzRun busy = Site({QStringLiteral("in"), QStringLiteral("-o"), QStringLiteral("other")});
    QCOMPARE(busy.exitCode, 2);
    QVERIFY2(busy.err.contains("не пуста"), busy.err.constData());
    QCOMPARE(ReadAll(Path(QStringLiteral("other/index.html"))), QByteArray("mine"));

    // Databases that are not ours: missing (and not made), without the tables, another version.
    const EwzRun missing =
        Site(QStringList{QStringLiteral("--db"), QStringLiteral("none.sqlite")} + out);
    QCOMPARE(missing.exitCode, 2);
    // SQLite by default creates a file that is missing when it opens it, so the refusal has to
    // leave no empty database behind.
    QVERIFY(!QFile::exists(Path(QStringLiteral("none.sqlite"))));
    const TestDatabase other =
        NewTestDatabase(false, QStringLiteral("other"), m_folder->path(), nullptr);
    // The database is changed in two stages. With an unrelated table alone it is taken for another
    // program's; once schema_version holds 99, the message must name that version instead.
    QVERIFY(QSqlQuery(other.Handle()).exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    const EwzRun foreign = Site(QStringList{QStringLiteral("--db"), other.target} + out);
    QCOMPARE(foreign.exitCode, 2);
    QVERIFY2(foreign.err.contains("база другой программы"), foreign.err.constData());
    QVERIFY(QSqlQuery(other.Handle())
                .exec(QStringLiteral("CREATE TABLE schema_version (version "
                                     "INTEGER)")));
    QVERIFY(
        QSqlQuery(other.Handle()).exec(QStringLiteral("INSERT INTO schema_version VALUES (99)")));
    const EwzRun newer = Site(QStringList{QStringLiteral("--db"), other.target} + out);
    // The unrelated table is still there, so the version found must decide the message.
    QCOMPARE(newer.exitCode, 2);
    QVERIFY2(newer.err.contains("версии 99"), newer.err.constData());
}

QTEST_GUILESS_MAIN(SiteCommandTest)
#include "site_command_test.moc"
