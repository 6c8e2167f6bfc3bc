/*
 * Runs ewz import on passports written into a temporary folder, then checks the exit code, the
 * messages and the rows left in the database. Before each data row, init makes a fresh folder with
 * an in directory; the test fills it, NewDatabase picks the kind of database from the row's
 * postgres column, and Import runs ewz on that target. The PostgreSQL cluster outlives the folders
 * and serves the whole run, so database names on it must not repeat. Some tests import twice or
 * more, because what a repeated import leaves alone matters as much as what the first one stores.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// ewz import into both databases, read back through the tests' own connections.
class ImportCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs the test once
    // per row added there. A test that calls NewDatabase needs such a partner.
    void readBackValueForValue_data();
    void readBackValueForValue();
    void newestPassportOfAWorkWins_data();
    void newestPassportOfAWorkWins();
    void badFilesAreListedAndNotImported_data();
    void badFilesAreListedAndNotImported();
    // Has no _data partner, so it runs once and has no postgres column to fetch.
    void unreachableDatabasesAndPasswords();

private:
    TestDatabase NewDatabase(const QString& name);
    EwzRun Import(const TestDatabase& database, const QStringList& paths = {QStringLiteral("in")});
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    // Can be null after initTestCase, which takes that as nothing to start rather than as a
    // failure.
    std::unique_ptr<PostgresCluster> m_cluster;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Not reset between tests: the number keeps names apart on the shared cluster, also when one
    // test makes several databases.
    int m_databases = 0;
};

namespace {

// Differs from the plain passport wherever a column or a row could get lost: a second section,
// languages, a second teacher who takes the invoice, and text that needs quoting.
PassportDocumentInput RichPassport() {
    PassportDocumentInput input = PlainPassport();
    // The zeros are empty places: only 6 and 19 come back as rows of work_sections.
    input.subjectIds = {6, 19, 0, 0, 0};
    input.languages = {true, false, true, true, QStringLiteral("эсперанто")};
    input.teachers.push_back(Person("555-000-105", QStringLiteral("Сидорова"),
                                    QStringLiteral("Мария"), QStringLiteral("Ильинична")));
    // Counted from 0, so 1 is the teacher just added; her identifier is expected in
    // invoice_participant_id and her row in people has invoice 1.
    input.leaderIndex = 1;
    // A line break, a semicolon and both kinds of quotes must survive the SQL and, later in the
    // same test, the CSV export.
    input.notes = QStringLiteral("Первая строка\nвторая; с 'кавычками' и \"прямыми\"");
    return input;
}

}  // namespace

void ImportCommandTest::initTestCase() {
    m_cluster = StartTestCluster();
    // A failure here makes Qt Test skip all the test functions, so a cluster that did not start is
    // reported once with its own error.
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void ImportCommandTest::init() {
    // Replacing the pointer also deletes the previous row's folder and whatever the test left in
    // it.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
}

TestDatabase ImportCommandTest::NewDatabase(const QString& name) {
    // Reads the current row of whichever test is running, so it works in a helper, but only if
    // that row has a bool column named postgres.
    QFETCH(bool, postgres);
    // The first call of a full run, for example, gives readback_1.
    return NewTestDatabase(postgres, QStringLiteral("%1_%2").arg(name).arg(++m_databases),
                           m_folder->path(), m_cluster.get());
}

// The command runs in the temporary folder, so relative paths such as in are looked up there.
EwzRun ImportCommandTest::Import(const TestDatabase& database, const QStringList& paths) {
    return RunEwz(QStringList{QStringLiteral("import")} + paths +
                      QStringList{QStringLiteral("--db"), database.target},
                  m_folder->path());
}

void ImportCommandTest::readBackValueForValue_data() {
    AddDatabaseRows();
}

void ImportCommandTest::readBackValueForValue() {
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), RichPassport());
    PassportDocumentInput plain = PlainPassport();
    plain.picturePresent = false;
    // The title is part of the work's key: under the title of the first passport, with the same
    // author, the two files would count as one work and not as two added.
    plain.title = QStringLiteral("Без картинки");
    WriteFixture(Path(QStringLiteral("in/b.ewz.xml")), plain);
    const TestDatabase database = NewDatabase(QStringLiteral("readback"));
    const EwzRun run = Import(database);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("добавлено работ: 2;"), run.err.constData());

    const QString a = Shown(QStringLiteral("in/a.ewz.xml"));
    // Sorting by file fixes the order: a, the rich passport, is works[0] and b is works[1].
    const QStringList works = Rows(
        database, QStringLiteral("SELECT work_key, file, title, description, tech_request, "
                                 "manual, post_index, post_address, phone, email, picture_present, "
                                 "picture_width, picture_height, picture_caption, notes, "
                                 "invoice_participant_id, school_year_id, stored FROM works "
                                 "ORDER BY file"));
    QCOMPARE(works.size(), 2);
    // The key is the title in lower case without its spaces, then the author's identifier: "Модель
    // солнечной системы" gives "модельсолнечнойсистемы / 123-456-798".
    QCOMPARE(works[0], QStringLiteral(
                           "модельсолнечнойсистемы / 123-456-798 | %1 | Модель солнечной системы | "
                           "Описание работы.\nВторая строка. | Windows XP | Открыть файл. | "
                           "123456 | г. Образцовск, ул. Примерная, д. 1 | +7 (000) 000-00-00 | "
                           "school@example.ru | 1 | 40 | 30 | Подпись | Первая строка\nвторая; "
                           "с 'кавычками' и \"прямыми\" | 555-000-105 | 11 | 1384000000")
                           .arg(a));
    // Without a picture the flag is 0 and width, height and caption are NULL, not zeros or an
    // empty text. The invoice goes to the plain passport's own teacher, 765-432-193.
    QVERIFY2(works[1].contains(QStringLiteral(" | 0 | NULL | NULL | NULL | Примечание | "
                                              "765-432-193 | 11 | ")),
             qPrintable(works[1]));
    QSqlQuery picture(database.Handle());
    QVERIFY(picture.exec(QStringLiteral("SELECT picture FROM works ORDER BY file")));
    QVERIFY(picture.next());
    // The stored bytes must equal the fixture's image, whose 40 by 30 matches the width and height
    // read above.
    QCOMPARE(picture.value(0).toByteArray(), FixtureJpeg(40, 30));
    // A statement left open would hold the file for reading, which keeps writers from committing.
    picture.finish();
    // The LIKE leaves out the second work, whose key begins with "без". Languages belong to
    // section 6 here; section 19 has NULL in those columns, which differs from the 0 of a language
    // not chosen.
    QCOMPARE(Rows(database, QStringLiteral("SELECT position, section_id, title, language_russian, "
                                           "language_english, language_german, language_other "
                                           "FROM work_sections WHERE work_key LIKE 'модель%' "
                                           "ORDER BY position")),
             QStringList({QStringLiteral("1 | 6 | Лингвистика | 1 | 0 | 1 | эсперанто"),
                          QStringLiteral("2 | 19 | Литературное творчество | NULL | NULL | NULL "
                                         "| NULL")}));
    QCOMPARE(
        Rows(database, QStringLiteral("SELECT role, position, participant_id, surname, name, "
                                      "patronymic, invoice FROM people WHERE work_key LIKE "
                                      "'модель%' ORDER BY role, position")),
        QStringList({QStringLiteral("author | 1 | 123-456-798 | Иванова | Анна | Петровна | 0"),
                     QStringLiteral("teacher | 1 | 765-432-193 | Петров | Сергей | Иванович "
                                    "| 0"),
                     QStringLiteral("teacher | 2 | 555-000-105 | Сидорова | Мария | "
                                    "Ильинична | 1")}));
    // Exactly one row is expected; a change of the schema version has to change this number too.
    QCOMPARE(Rows(database, QStringLiteral("SELECT version FROM schema_version")),
             QStringList{QString::number(3)});

    // The tables written from the database are those written from the files.
    const QStringList tables{QStringLiteral("--works"), QStringLiteral("w.csv"),
                             QStringLiteral("--people"), QStringLiteral("p.csv")};
    QCOMPARE(RunEwz(QStringList{QStringLiteral("export"), QStringLiteral("in")} + tables,
                    m_folder->path())
                 .exitCode,
             0);
    const EwzRun fromDatabase =
        RunEwz(QStringList{QStringLiteral("export"), QStringLiteral("--db"), database.target,
                           QStringLiteral("--works"), QStringLiteral("dw.csv"),
                           QStringLiteral("--people"), QStringLiteral("dp.csv")},
               m_folder->path());
    QCOMPARE(fromDatabase.exitCode, 0);
    // Compared whole, so the order of rows and the quoting must agree as well as the values.
    QCOMPARE(ReadAll(Path(QStringLiteral("dw.csv"))), ReadAll(Path(QStringLiteral("w.csv"))));
    QCOMPARE(ReadAll(Path(QStringLiteral("dp.csv"))), ReadAll(Path(QStringLiteral("p.csv"))));
}

void ImportCommandTest::newestPassportOfAWorkWins_data() {
    AddDatabaseRows();
}

// An old and a corrected passport of one work, in either order of the walk, leave the corrected
// one; importing again changes nothing, and a correction that arrives later replaces the work.
void ImportCommandTest::newestPassportOfAWorkWins() {
    PassportDocumentInput old = PlainPassport();
    PassportDocumentInput corrected = old;
    // Other letter case and a doubled space fold into the same key, so this passport competes with
    // the old one instead of adding a work.
    corrected.title = QStringLiteral("МОДЕЛЬ  солнечной системы");  // the same work
    corrected.description = QStringLiteral("Исправленное описание.");
    corrected.storedUnixTime = old.storedUnixTime + 60;
    const QString workKey = QStringLiteral("модельсолнечнойсистемы / 123-456-798");
    // The correction is in b on the first pass and in a on the second, so a winner chosen by file
    // name would fail one of them. Each pass overwrites both files and uses a new database.
    for (const auto& [oldName, newName] :
         {std::pair{"in/a.ewz.xml", "in/b.ewz.xml"}, std::pair{"in/b.ewz.xml", "in/a.ewz.xml"}}) {
        WriteFixture(Path(QLatin1String(oldName)), old);
        WriteFixture(Path(QLatin1String(newName)), corrected);
        const TestDatabase database = NewDatabase(QStringLiteral("newest"));
        const EwzRun first = Import(database);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(Rows(database, QStringLiteral("SELECT work_key, file, description FROM works")),
                 QStringList{QStringLiteral("%1 | %2 | Исправленное описание.")
                                 .arg(workKey, Shown(QLatin1String(newName)))});
        // The losing passport is not dropped silently: its file is listed with the code same-work.
        QCOMPARE(Rows(database, QStringLiteral("SELECT file, code FROM problems")),
                 QStringList{Shown(QLatin1String(oldName)) + QStringLiteral(" | same-work")});
        const QStringList dump = DumpAll(database);
        const EwzRun again = Import(database);
        QCOMPARE(again.exitCode, 0);
        // Of the two files, one is the stored work unchanged and the other is older than it.
        QVERIFY2(again.err.contains("добавлено работ: 0; заменено: 0; без изменений: 1; старше "
                                    "сохраненных: 1;"),
                 again.err.constData());
        QCOMPARE(DumpAll(database), dump);

        // A later correction in a file of its own replaces the work.
        PassportDocumentInput later = corrected;
        later.description = QStringLiteral("Еще раз исправлено.");
        later.storedUnixTime += 60;
        WriteFixture(Path(QStringLiteral("in/c.ewz.xml")), later);
        // Only the new file is named, so the work has to be found by its key and not by the file
        // it came from.
        const EwzRun third = Import(database, {QStringLiteral("in/c.ewz.xml")});
        QCOMPARE(third.exitCode, 0);
        QVERIFY2(third.err.contains("заменено: 1;"), third.err.constData());
        QCOMPARE(Rows(database, QStringLiteral("SELECT description FROM works")),
                 QStringList{QStringLiteral("Еще раз исправлено.")});
        // One author and one teacher: rows left over from the replaced passport would make this
        // more than 2.
        QCOMPARE(Rows(database, QStringLiteral("SELECT count(*) FROM people")),
                 QStringList{QStringLiteral("2")});
        // Otherwise the second pass would import c with the whole folder, and c, stored later than
        // both others, would win there.
        QVERIFY(QFile::remove(Path(QStringLiteral("in/c.ewz.xml"))));
    }
}

void ImportCommandTest::badFilesAreListedAndNotImported_data() {
    AddDatabaseRows();
}

void ImportCommandTest::badFilesAreListedAndNotImported() {
    WriteFixture(Path(QStringLiteral("in/good.ewz.xml")), PlainPassport());
    // Cut off inside a tag, this is not XML at all; the next file is well formed but has the wrong
    // root, which gives a different code.
    WriteAll(Path(QStringLiteral("in/broken.ewz.xml")), "<velmora><work");
    WriteAll(Path(QStringLiteral("in/other.ewz.xml")), "<html/>");
    // A passport with other problems is imported, its problems recorded.
    PassportDocumentInput wrongId = PlainPassport();
    wrongId.title = QStringLiteral("С ошибкой");
    // The last two digits are swapped against the plain passport's 123-456-798, so the check
    // digits no longer fit.
    wrongId.authors[0].id = "123-456-789";
    WriteFixture(Path(QStringLiteral("in/wrong-id.ewz.xml")), wrongId);
    const TestDatabase database = NewDatabase(QStringLiteral("bad"));
    // The second run meets its own earlier rows and must end the same. In problems, a refused file
    // has no work key, while the imported passport with a wrong identifier has one.
    for (int run = 0; run < 2; ++run) {
        const EwzRun import = Import(database);
        // One refused file is enough for exit code 1, although the other passports are stored.
        QCOMPARE(import.exitCode, 1);
        const QString err = QString::fromUtf8(import.err);
        QVERIFY2(err.contains(Shown(QStringLiteral("in/broken.ewz.xml: не импортирован:"))) &&
                     err.contains(QStringLiteral("[not-xml]")) &&
                     err.contains(QStringLiteral("[not-passport]")) &&
                     !err.contains(QStringLiteral("good.ewz.xml")) &&
                     err.contains(QStringLiteral("не импортировано файлов: 2.")),
                 qPrintable(err));
        QVERIFY(import.out.contains("[check-digits]"));
        QCOMPARE(
            Rows(database, QStringLiteral("SELECT title FROM works ORDER BY title")),
            QStringList({QStringLiteral("Модель солнечной системы"), QStringLiteral("С ошибкой")}));
        // Each file's problems once, however often it is imported.
        QCOMPARE(
            Rows(database, QStringLiteral("SELECT file, work_key IS NULL, code FROM problems "
                                          "ORDER BY file, position")),
            QStringList(
                {Shown(QStringLiteral("in/broken.ewz.xml")) + QStringLiteral(" | 1 | not-xml"),
                 Shown(QStringLiteral("in/other.ewz.xml")) + QStringLiteral(" | 1 | not-passport"),
                 Shown(QStringLiteral("in/wrong-id.ewz.xml")) +
                     QStringLiteral(" | 0 | check-digits")}));
    }
}

void ImportCommandTest::unreachableDatabasesAndPasswords() {
    WriteFixture(Path(QStringLiteral("in/good.ewz.xml")), PlainPassport());
    // Takes a bare target, since these targets need not be databases that a TestDatabase could
    // describe.
    const auto import = [&](const QString& target) {
        return RunEwz(
            {QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("--db"), target},
            m_folder->path());
    };
    QCOMPARE(RunEwz({QStringLiteral("import"), QStringLiteral("in")}, m_folder->path()).exitCode,
             2);
    // The file needs content: SQLite takes an empty file for a new database.
    WriteAll(Path(QStringLiteral("table.csv")), QByteArray(4096, 'x'));
    const EwzRun notDatabase = import(QStringLiteral("table.csv"));
    QCOMPARE(notDatabase.exitCode, 2);
    QVERIFY2(notDatabase.err.contains("не файл базы SQLite"), notDatabase.err.constData());

    // Returns instead of skipping, so the checks above still count as a passed test.
    if (!kPostgresTests) {
        return;
    }
    // The password comes from PGPASSWORD (set for all these tests) or the URI; a wrong one is
    // never shown.
    NewTestDatabase(true, QStringLiteral("passwords"), m_folder->path(), m_cluster.get());
    const QString uri = m_cluster->Uri(QStringLiteral("passwords"));
    QCOMPARE(import(uri).exitCode, 0);
    const QString secret = QStringLiteral("Wrong-Secret-42");
    // The cluster's URI names the user ewz without a password; the replacement turns "ewz@" into
    // "ewz:Wrong-Secret-42@", and a password in the URI goes before PGPASSWORD.
    const EwzRun wrong =
        import(QString(uri).replace(QStringLiteral("ewz@"), QStringLiteral("ewz:%1@").arg(secret)));
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY2(wrong.err.contains("не принял пользователя") && !wrong.err.contains(secret.toUtf8()),
             wrong.err.constData());
    // A host that is an absolute path means a directory with a Unix socket; the temporary folder
    // has none, so connecting fails without any network.
    const EwzRun noServer =
        import(QStringLiteral("postgresql://ewz:%1@/none?host=%2").arg(secret, m_folder->path()));
    QCOMPARE(noServer.exitCode, 2);
    QVERIFY2(!noServer.err.contains(secret.toUtf8()), noServer.err.constData());
}

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ImportCommandTest)
#include "import_command_test.moc"
