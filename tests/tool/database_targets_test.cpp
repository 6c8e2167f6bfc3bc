/*
 * Runs ewz import and export against SQLite files and PostgreSQL databases prepared by hand, then
 * checks the exit code, the message and what became of the target. One passport, written to in/
 * before the tests, is the source of every import here, and the tests share a single temporary
 * folder, so their target names must differ. The refusal tests keep one order: prepare the target,
 * record its state, run ewz, compare. The record has to come after the last preparing write, or
 * that write would count as a change made by ewz. A refusal means exit code 2; success means 0.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// What export --db reads without writing, and the targets that import refuses before it changes
// a byte of them: another program's files and databases, folders, versions it does not know.
class DatabaseTargetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the rows of a test by its name plus _data, so a test and its _data slot must
    // be renamed together.
    void initTestCase();
    void exportReadsAFileItMayOnlyRead();
    void exportThroughARoleThatMayOnlySelect();
    void readersRefuseWhatHoldsNoWorks_data();
    void readersRefuseWhatHoldsNoWorks();
    void importRefusesWhatIsNotOurs_data();
    void importRefusesWhatIsNotOurs();
    void importTakesAnEmptyFileOrANewName_data();
    void importTakesAnEmptyFileOrANewName();
    void importRefusesAnotherProgramsPostgreSqlTables();

private:
    // The target is an SQLite path or a PostgreSQL URI. "in" is relative and is found because ewz
    // runs with m_folder as its working folder.
    EwzRun Import(const QString& target) const {
        return RunEwz(
            {QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("--db"), target},
            m_folder.path());
    }
    // The table lands in m_folder under the same name at each call, so a test must read works.csv
    // before the next export replaces it.
    EwzRun Export(const QString& target) const {
        return RunEwz({QStringLiteral("export"), QStringLiteral("--db"), target,
                       QStringLiteral("--works"), QStringLiteral("works.csv")},
                      m_folder.path());
    }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    // Null is allowed: initTestCase takes a null cluster as no failure, and the tests hand the
    // bare pointer on to NewTestDatabase.
    std::unique_ptr<PostgresCluster> m_cluster;
    QTemporaryDir m_folder;
};

namespace {

// Runs statements on an SQLite file through a connection of its own, closed afterwards.
void WriteSqlite(const QString& path, const QStringList& statements) {
    // The path is part of the connection name because Qt keeps connections by name, and adding a
    // second one under a used name would replace the first.
    const QString name = QStringLiteral("fixture-") + path;
    {
        // The inner block destroys the database handle and the queries before removeDatabase runs;
        // Qt warns that the connection is still in use if a handle outlives it.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        QVERIFY(database.open());
        for (const QString& statement : statements) {
            QSqlQuery query(database);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// Unlike WriteSqlite, this works through the connection the test database already holds, and
// leaves it open.
void ExecutePostgreSql(const TestDatabase& database, const QStringList& statements) {
    for (const QString& statement : statements) {
        QSqlQuery query(database.Handle());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
}

QStringList Statements(std::initializer_list<const char*> texts) {
    QStringList statements;
    for (const char* text : texts) {
        statements << QString::fromUtf8(text);
    }
    return statements;
}

// Hidden entries are included and the order is fixed by name, so two listings are equal unless an
// entry came, went or was renamed. Sizes and contents are not seen here, so callers compare the
// bytes as well.
QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

}  // namespace

void DatabaseTargetsTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    // If a check in this function fails, Qt Test runs none of the tests, so they may rely on the
    // folder, the cluster's state and in/good.ewz.xml.
    m_cluster = StartTestCluster();
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("in")));
    WriteFixture(Path(QStringLiteral("in/good.ewz.xml")), PlainPassport());
}

// The file of another member, which this user may only read; under root, where permissions stop
// nothing, its bytes and its folder tell that nothing was written.
void DatabaseTargetsTest::exportReadsAFileItMayOnlyRead() {
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("ro")));
    const QString file = Path(QStringLiteral("ro/festival.sqlite"));
    // The import has to create the database while the file can still be written; the permissions
    // are narrowed only afterwards.
    QCOMPARE(Import(file).exitCode, 0);
    // As the import leaves it for readers in a read-only folder: without the log's mode.
    WriteSqlite(file, {QStringLiteral("PRAGMA journal_mode = DELETE")});
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray bytes = ReadAll(file);
    const QStringList listing = Listing(Path(QStringLiteral("ro")));
    const EwzRun exported = Export(file);
    QCOMPARE(exported.exitCode, 0);
    // Exit code 0 is not enough: a warning about the read-only file would also fail the test.
    QVERIFY2(exported.err.isEmpty(), exported.err.constData());
    QVERIFY(ReadAll(Path(QStringLiteral("works.csv"))).contains("Модель солнечной системы"));
    QCOMPARE(ReadAll(file), bytes);
    // A journal or another side file left beside the database would show up here, though the
    // database's own bytes were the same.
    QCOMPARE(Listing(Path(QStringLiteral("ro"))), listing);
}

void DatabaseTargetsTest::exportThroughARoleThatMayOnlySelect() {
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is not tested here");
    }
#ifdef Q_OS_WIN
    QSKIP("roles are the shared server's, not a test's to make: on Linux only");
#endif
    const TestDatabase database =
        NewTestDatabase(true, QStringLiteral("readers"), m_folder.path(), m_cluster.get());
    // The import comes before the grant, since GRANT ON ALL TABLES covers just the tables that
    // exist when it runs.
    QCOMPARE(Import(database.target).exitCode, 0);
    ExecutePostgreSql(database,
                      {QStringLiteral("CREATE ROLE reader LOGIN PASSWORD 'reader-pw'"),
                       QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader")});
    // The socket folder is a path with slashes, so it goes into the host parameter and the place
    // of the host before /readers stays empty. The database name must match the one given to
    // NewTestDatabase above.
    const QString uri = QStringLiteral("postgresql://reader:reader-pw@/readers?host=%1")
                            .arg(m_cluster->SocketFolder());
    const EwzRun exported = Export(uri);
    QCOMPARE(exported.exitCode, 0);
    QVERIFY2(exported.err.isEmpty(), exported.err.constData());
    QVERIFY(ReadAll(Path(QStringLiteral("works.csv"))).contains("Модель солнечной системы"));
}

void DatabaseTargetsTest::readersRefuseWhatHoldsNoWorks_data() {
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("said");
    const QStringList none;
    // A works table is present as well, so the refusal has to come from the version number and not
    // from a missing table.
    const QStringList version99 = {QStringLiteral("CREATE TABLE schema_version (version INTEGER)"),
                                   QStringLiteral("INSERT INTO schema_version VALUES (99)"),
                                   QStringLiteral("CREATE TABLE works (work_key TEXT)")};
    QTest::newRow("sqlite, empty") << false << none << QStringLiteral("пуста");
    QTest::newRow("sqlite, version 99") << false << version99 << QStringLiteral("версии 99");
    if (kPostgresTests) {
        QTest::newRow("postgresql, empty") << true << none << QStringLiteral("пуста");
        QTest::newRow("postgresql, version 99") << true << version99 << QStringLiteral("версии 99");
    }
}

// Nothing is created in an empty database, nothing read from tables of an unknown version.
void DatabaseTargetsTest::readersRefuseWhatHoldsNoWorks() {
    QFETCH(bool, postgres);
    QFETCH(QStringList, statements);
    QFETCH(QString, said);
    // Counts over all the rows, so each gets a database name of its own: reader_refusal_1 for the
    // first, reader_refusal_2 for the second. No row then meets the tables of an earlier one.
    static int number = 0;
    const QString name = QStringLiteral("reader_refusal_%1").arg(++number);
    const TestDatabase database = NewTestDatabase(postgres, name, m_folder.path(), m_cluster.get());
    postgres ? ExecutePostgreSql(database, statements) : WriteSqlite(database.target, statements);
    // A count is enough to show that nothing was created: for version 99 it is 2 before and must
    // be 2 after, for an empty database 0 and 0.
    const QString tables = postgres ? QStringLiteral(
                                          "SELECT count(*) FROM pg_tables WHERE "
                                          "schemaname = 'public'")
                                    : QStringLiteral("SELECT count(*) FROM sqlite_master");
    const QStringList before = Rows(database, tables);
    const EwzRun exported = Export(database.target);
    QCOMPARE(exported.exitCode, 2);
    // The whole of stderr must be one line: the prefix, the reason and a single line break.
    QVERIFY2(exported.err.startsWith("ewz: ") && exported.err.contains(said.toUtf8()) &&
                 exported.err.count('\n') == 1,
             exported.err.constData());
    QCOMPARE(Rows(database, tables), before);
}

void DatabaseTargetsTest::importRefusesWhatIsNotOurs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");        // the file's, when no statements make it
    QTest::addColumn<QStringList>("statements");  // SQLite's, to make another program's file
    QTest::addColumn<QString>("said");
    const QStringList none;
    QTest::newRow("a table of CSV") << QString::fromUtf8("table.csv") << QByteArray("a;b\n1;2\n")
                                    << none << QString::fromUtf8("не файл базы SQLite");
    // The length is given because the text ends in a NUL that belongs to SQLite's 16-byte
    // signature; without it QByteArray would stop at 15 bytes.
    QTest::newRow("SQLite's header, cut short")
        << QString::fromUtf8("short.sqlite") << QByteArray("SQLite format 3\0", 16) << none
        << QString::fromUtf8("не файл базы SQLite");
    // The name works alone does not make a database ewz's own: there is no schema_version here, so
    // it counts as another program's. The version 99 row below has that table and gets the other
    // message.
    QTest::newRow("another program's works")
        << QString::fromUtf8("works.sqlite") << QByteArray()
        << Statements({"CREATE TABLE works (id INTEGER)"})
        << QString::fromUtf8("база другой программы (таблицы works)");
    QTest::newRow("another program's tables")
        << QString::fromUtf8("notes.sqlite") << QByteArray()
        << Statements({"CREATE TABLE notes (id INTEGER)", "CREATE TABLE tags (id INTEGER)"})
        << QString::fromUtf8("база другой программы (таблицы notes, tags)");
    // Opening a database in this mode can put -wal and -shm files beside it, which the folder's
    // listing would reveal.
    QTest::newRow("another program's, in the log's mode")
        << QString::fromUtf8("wal.sqlite") << QByteArray()
        << Statements({"PRAGMA journal_mode = WAL", "CREATE TABLE notes (id INTEGER)"})
        << QString::fromUtf8("база другой программы (таблицы notes)");
    QTest::newRow("ewz's tables of version 99")
        << QString::fromUtf8("v99.sqlite") << QByteArray()
        << Statements({"CREATE TABLE schema_version (version INTEGER NOT NULL)",
                       "INSERT INTO schema_version VALUES (99)", "CREATE TABLE works (x TEXT)"})
        << QString::fromUtf8("версии 99");
    QTest::newRow("a folder") << QString::fromUtf8("folder") << QByteArray() << none
                              << QString::fromUtf8("папка, а не файл базы");
    // Neither bytes nor statements are given, so nothing is prepared, and the listing also shows
    // that ewz did not create the folder "missing".
    QTest::newRow("a file in a missing folder")
        << QString::fromUtf8("missing/festival.sqlite") << QByteArray() << none
        << QString::fromUtf8("нет папки");
}

// Each refusal names what the target is, and leaves it and its folder as they were.
void DatabaseTargetsTest::importRefusesWhatIsNotOurs() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, statements);
    QFETCH(QString, said);
    // Each row gets a folder of its own, so the listing holds nothing from other rows. The hash
    // gives a flat folder name even for "missing/festival.sqlite", which has a slash.
    const QString folder = Path(QStringLiteral("foreign-") + QString::number(qHash(name)));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QLatin1Char('/') + name;
    // This row is told by its name and must be tested first: its bytes and statements are empty,
    // just as in the row where nothing is to be made.
    if (name == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else if (!statements.isEmpty()) {
        WriteSqlite(target, statements);
    } else if (!bytes.isEmpty()) {
        WriteAll(target, bytes);
    }
    // A folder or a missing target has no bytes to read and counts as empty; for these the listing
    // carries the comparison.
    const QByteArray before = QFileInfo(target).isFile() ? ReadAll(target) : QByteArray();
    const QStringList listing = Listing(folder);
    const EwzRun imported = Import(target);
    QCOMPARE(imported.exitCode, 2);
    QVERIFY2(imported.err.startsWith("ewz: ") && imported.err.contains(said.toUtf8()) &&
                 imported.err.count('\n') == 1,
             imported.err.constData());
    // A new QFileInfo looks at the disk again, so a file that ewz created with contents would be
    // read here and differ from the empty record.
    QCOMPARE(QFileInfo(target).isFile() ? ReadAll(target) : QByteArray(), before);
    QCOMPARE(Listing(folder), listing);
}

void DatabaseTargetsTest::importTakesAnEmptyFileOrANewName_data() {
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("an empty file") << true;
    QTest::newRow("a new name") << false;
}

// The counterpart of the refusals: a file of zero bytes holds nobody's data and is taken like a
// name that does not exist, while 16 bytes of a bare header are refused.
void DatabaseTargetsTest::importTakesAnEmptyFileOrANewName() {
    QFETCH(bool, emptyFile);
    const QString target =
        Path(emptyFile ? QStringLiteral("empty.sqlite") : QStringLiteral("new.sqlite"));
    if (emptyFile) {
        WriteAll(target, QByteArray());
    }
    const EwzRun imported = Import(target);
    QCOMPARE(imported.exitCode, 0);
    // Shows that the database was written at the very path given, over the empty file or under the
    // new name.
    QVERIFY(ReadAll(target).startsWith("SQLite format 3"));
}

void DatabaseTargetsTest::importRefusesAnotherProgramsPostgreSqlTables() {
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is not tested here");
    }
    const TestDatabase database =
        NewTestDatabase(true, QStringLiteral("shop"), m_folder.path(), m_cluster.get());
    ExecutePostgreSql(database, {QStringLiteral("CREATE TABLE orders (id INTEGER)")});
    const EwzRun imported = Import(database.target);
    QCOMPARE(imported.exitCode, 2);
    QVERIFY2(imported.err.contains("база другой программы (таблицы orders)") &&
                 imported.err.count('\n') == 1,
             imported.err.constData());
    // The names are compared, not a count, so tables added by ewz before it refused would be named
    // in the failure.
    QCOMPARE(Rows(database, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                           "'public'")),
             QStringList{QStringLiteral("orders")});
}

// Makes a main without a GUI. The .moc file is included after it because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(DatabaseTargetsTest)
#include "database_targets_test.moc"
