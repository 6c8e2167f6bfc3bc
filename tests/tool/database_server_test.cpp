/*
 * Runs ewz import as a separate process against PostgreSQL servers started for the test and
 * against a damaged SQLite file, then checks its exit code, its messages and the rows left in the
 * database. initTestCase starts the shared server, writes the passports that the imports read and
 * creates the login roles, so the other tests depend on it. Some tests stop that server or lock a
 * table in it and must restore it for those that follow. A second, smaller server serves the test
 * of simultaneous imports.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// What a PostgreSQL import says and does when the server refuses, goes away, crashes right after
// it, is held by another session or has few connections to give; and the same one Russian line,
// without the drivers' English, for SQLite files that cannot be used.
class DatabaseServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachFailureIsOneRussianLine_data();
    void eachFailureIsOneRussianLine();
    void reportedWorksSurviveACrashRightAfter();
    void aRoleOfTwoConnectionsImportsAll();
    void importsAtOnceShareAServerOfFewSlots();
    void aHeldTableIsWaitedForAndSaid();
    void aHeldTableIsGivenUpAfterTheLimit();
    void aServerLostDuringTheImport();

private:
    // The host part between @ and / is empty and the host parameter names the socket folder, so
    // the connection goes through the server's Unix socket. The password is the one initTestCase
    // gives to its roles.
    QString Uri(const QString& user, const QString& database) const {
        return QStringLiteral("postgresql://%1:pw@/%2?host=%3")
            .arg(user, database, m_cluster->SocketFolder());
    }
    // "in" is a relative path, so the process must be started with m_folder as its working
    // directory. Import does this through RunEwz; tests that start a QProcess themselves set it
    // first.
    QStringList ImportArguments(const QString& target) const {
        return {QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("--db"), target};
    }
    EwzRun Import(const QString& target) const {
        return RunEwz(ImportArguments(target), m_folder.path());
    }
    TestDatabase Database(const QString& name) {
        return NewTestDatabase(true, name, m_folder.path(), m_cluster.get());
    }

    // Null until initTestCase has started the server. Uri and Database use it, so neither may be
    // called before that.
    std::unique_ptr<PostgresCluster> m_cluster;
    QTemporaryDir m_folder;
};

namespace {

// The number of works each complete import must leave in the table. The summary text in
// reportedWorksSurviveACrashRightAfter spells out 400 too, so the two change together.
constexpr int kPassports = 400;

// Runs the statements in order over the database's own connection, so a BEGIN or LOCK TABLE stays
// in force after the return, until a later call commits or rolls back. The first failing statement
// fails the test and leaves the rest unexecuted.
void Execute(const TestDatabase& database, const QStringList& statements) {
    for (const QString& statement : statements) {
        QSqlQuery query(database.Handle());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
}

int Count(const TestDatabase& database, const QString& statement) {
    const QStringList rows = Rows(database, statement);
    // Anything but exactly one row gives -1, which equals no real count: a comparison with
    // kPassports then fails, and the polling loop in aServerLostDuringTheImport keeps waiting.
    return rows.size() == 1 ? rows.first().toInt() : -1;
}

// What the drivers and libpq say, which must never reach the user.
bool HasDriverEnglish(const QByteArray& text) {
    // The match is case-sensitive and finds a word anywhere, also inside a path or database
    // address quoted in the message. Names used for test databases must therefore avoid these
    // words.
    static const QRegularExpression english(
        QStringLiteral("QPSQL|QSQLITE|Unable to|unable to|server closed|connection|FATAL|"
                       "is locked|not a database|does not exist|denied|Error"));
    return english.match(QString::fromUtf8(text)).hasMatch();
}

}  // namespace

void DatabaseServerTest::initTestCase() {
#ifdef Q_OS_WIN
    // A skip in initTestCase skips every test of the class, so none of them runs without a server.
    QSKIP("it starts, stops and configures a server of its own: on Linux only");
#endif
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is not tested here");
    }
    QVERIFY(m_folder.isValid());
    m_cluster = StartTestCluster();
    QVERIFY2(m_cluster->Error().isEmpty(), qPrintable(m_cluster->Error()));
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("in")));
    PassportDocumentInput input = PlainPassport();
    // Each file holds the same passport under its own title and number: i = 7 gives
    // in/0007.ewz.xml with the title "Работа номер 7".
    for (int i = 0; i < kPassports; ++i) {
        input.title = QStringLiteral("Работа номер %1").arg(i);
        WriteFixture(
            m_folder.filePath(QStringLiteral("in/%1.ewz.xml").arg(i, 4, 10, QLatin1Char('0'))),
            input);
    }
    // Roles belong to the whole server, not to one database, so those created here can log in to
    // databases made later. The database "roles" itself is the one most rows of
    // eachFailureIsOneRussianLine connect to.
    const TestDatabase admin = Database(QStringLiteral("roles"));
    Execute(admin, {QStringLiteral("CREATE ROLE member LOGIN PASSWORD 'pw'"),
                    QStringLiteral("CREATE ROLE few LOGIN PASSWORD 'pw' CONNECTION LIMIT 2"),
                    QStringLiteral("CREATE ROLE noslot LOGIN PASSWORD 'pw' CONNECTION LIMIT 0"),
                    QStringLiteral("CREATE ROLE guest LOGIN PASSWORD 'pw'")});
}

void DatabaseServerTest::eachFailureIsOneRussianLine_data() {
    QTest::addColumn<QString>("target");  // {socket}: the server's folder, {folder}: the test's
    QTest::addColumn<QString>("said");
    // The host is the test's own folder, where no server has its socket, so the connection finds
    // nobody to answer.
    QTest::newRow("no server there")
        << QStringLiteral("postgresql://member:pw@/roles?host={folder}")
        << QStringLiteral("недоступна: сервер не отвечает");
    QTest::newRow("a wrong password")
        << QStringLiteral("postgresql://member:wrong@/roles?host={socket}")
        << QStringLiteral("не принял пользователя «member» с этим паролем");
    // initTestCase creates no role "nobody", so the login fails because of the name, not the
    // password.
    QTest::newRow("no such user") << QStringLiteral("postgresql://nobody:pw@/roles?host={socket}")
                                  << QStringLiteral("не принял пользователя «nobody»");
    QTest::newRow("no such database")
        << QStringLiteral("postgresql://member:pw@/missing?host={socket}")
        << QStringLiteral("на сервере нет базы");
    // A reachable server that refuses rights is no unreachable one.
    QTest::newRow("no right to create tables")
        << QStringLiteral("postgresql://guest:pw@/roles?host={socket}")
        << QStringLiteral("пользователю «guest» не хватает прав");
    // The role's connection limit is 0, so the server answers but refuses even its first
    // connection.
    QTest::newRow("no connection slot")
        << QStringLiteral("postgresql://noslot:pw@/roles?host={socket}")
        << QStringLiteral("не даёт больше соединений");
    QTest::newRow("a damaged SQLite file")
        << QStringLiteral("{folder}/damaged.sqlite") << QStringLiteral("повреждён");
}

void DatabaseServerTest::eachFailureIsOneRussianLine() {
    QFETCH(QString, target);
    QFETCH(QString, said);
    const QString damaged = m_folder.filePath(QStringLiteral("damaged.sqlite"));
    // The first row creates the damaged file and the later rows reuse it, since the folder lasts
    // as long as the test object.
    if (!QFileInfo::exists(damaged)) {
        {
            // The inner block destroys this handle before removeDatabase, which Qt requires: a
            // connection still referred to would be reported as in use. Creating a table makes
            // SQLite write real pages, which an empty new database would not have.
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), damaged);
            file.setDatabaseName(damaged);
            QVERIFY(file.open());
            QVERIFY(QSqlQuery(file).exec(QStringLiteral("CREATE TABLE t (x TEXT)")));
        }
        QSqlDatabase::removeDatabase(damaged);
        QByteArray bytes = ReadAll(damaged);
        // Bytes 100 to 299 are overwritten and the length stays the same. The 100-byte file header
        // before them is untouched, so the file still looks like SQLite and the damage shows only
        // when its content is read.
        bytes.replace(100, 200, QByteArray(200, '\x5a'));  // the first page's b-tree
        WriteAll(damaged, bytes);
    }
    const EwzRun run = Import(QString(target)
                                  .replace(QStringLiteral("{socket}"), m_cluster->SocketFolder())
                                  .replace(QStringLiteral("{folder}"), m_folder.path()));
    QCOMPARE(run.exitCode, 2);
    // One line break means one message line, which must start with the program's name, hold the
    // expected words and carry nothing from the drivers.
    QVERIFY2(run.err.startsWith("ewz: ") && run.err.contains(said.toUtf8()) &&
                 run.err.count('\n') == 1 && !HasDriverEnglish(run.err),
             run.err.constData());
    // The word for "unreachable" may appear only where the row expects it. A refusal of rights to
    // "guest" that also called the database unreachable would pass the check above but fail here.
    QVERIFY(!run.err.contains("недоступна") || said.contains(QStringLiteral("недоступна")));
}

// Every work reported added is on the server's disk when ewz ends: a crash the moment after
// loses none of them.
void DatabaseServerTest::reportedWorksSurviveACrashRightAfter() {
    const TestDatabase database = Database(QStringLiteral("crash"));
    const EwzRun run = Import(database.target);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("добавлено работ: 400;"), run.err.constData());
    QVERIFY2(m_cluster->StopImmediately().isEmpty(), "the server did not stop");
    QVERIFY2(m_cluster->StartAgain().isEmpty(), "the server did not start again");
    // The stop ended the server side of this connection. Count queries through the same one, so it
    // has to be closed and opened again first.
    QSqlDatabase handle = database.Handle();
    handle.close();
    QVERIFY(handle.open());
    QCOMPARE(Count(database, QStringLiteral("SELECT count(*) FROM works")), kPassports);
}

void DatabaseServerTest::aRoleOfTwoConnectionsImportsAll() {
    const TestDatabase database = Database(QStringLiteral("two"));
    // The import creates its tables as "few", which therefore needs to own the database and its
    // public schema. That role may hold two connections at once, so the import has to manage with
    // those.
    Execute(database, {QStringLiteral("ALTER DATABASE two OWNER TO few"),
                       QStringLiteral("ALTER SCHEMA public OWNER TO few")});
    const EwzRun run = Import(Uri(QStringLiteral("few"), QStringLiteral("two")));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.count('\n') == 1, run.err.constData());  // the summary alone
    QCOMPARE(Count(database, QStringLiteral("SELECT count(*) FROM works")), kPassports);
}

// Five members import at once into a server of twelve slots, three of them kept for its
// administrators: each takes what is free, none fails.
void DatabaseServerTest::importsAtOnceShareAServerOfFewSlots() {
    // Of the 12 slots 3 are reserved, which leaves 9 for five imports, fewer than two each. The
    // server is declared before the databases and processes, so it is destroyed after them.
    PostgresCluster small({QStringLiteral("max_connections=12")});
    QVERIFY2(small.Error().isEmpty(), qPrintable(small.Error()));
    constexpr int kImports = 5;
    std::vector<TestDatabase> databases;
    std::vector<std::unique_ptr<QProcess>> imports;
    for (int i = 0; i < kImports; ++i) {
        const QString name = QStringLiteral("member%1").arg(i);
        databases.push_back(NewTestDatabase(true, name, m_folder.path(), &small));
        Execute(databases.back(), {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(name),
                                   QStringLiteral("ALTER DATABASE %1 OWNER TO %1").arg(name),
                                   QStringLiteral("ALTER SCHEMA public OWNER TO %1").arg(name)});
        // The slots are the members'.
        databases.back().Handle().close();
        // The false keeps QSqlDatabase::database from opening the connection while looking it up.
        // Any connection the test left open would take a slot from the imports.
        QSqlDatabase::database(QStringLiteral("admin-") + name, false).close();
    }
    // All five processes are started before the first is waited for; starting and waiting in one
    // loop would run them one after another.
    for (int i = 0; i < kImports; ++i) {
        const QString name = QStringLiteral("member%1").arg(i);
        imports.push_back(std::make_unique<QProcess>());
        imports.back()->setWorkingDirectory(m_folder.path());
        QVERIFY(StartEwz(
            *imports.back(),
            ImportArguments(
                QStringLiteral("postgresql://%1:pw@/%1?host=%2").arg(name, small.SocketFolder()))));
    }
    for (int i = 0; i < kImports; ++i) {
        QProcess& process = *imports[std::size_t(i)];
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        // The test's connection was closed to free its slot, so it is opened again for the count.
        // Each import wrote to its own database, so each must hold all 400 works.
        QVERIFY(databases[std::size_t(i)].Handle().open());
        QCOMPARE(Count(databases[std::size_t(i)], QStringLiteral("SELECT count(*) FROM works")),
                 kPassports);
    }
}

// A member's psql holds the table; the import says who within seconds and goes on once it is
// let go.
void DatabaseServerTest::aHeldTableIsWaitedForAndSaid() {
    const TestDatabase database = Database(QStringLiteral("held"));
    // This first import creates the table works, without which there would be nothing to lock. The
    // second one, started below, is the one that has to wait.
    QCOMPARE(Import(database.target).exitCode, 0);
    // LOCK TABLE without a mode takes the strongest lock, which blocks even reading, and holds it
    // until the transaction ends. The application name is what the message must show in brackets.
    Execute(database, {QStringLiteral("SET application_name = 'psql'"), QStringLiteral("BEGIN"),
                       QStringLiteral("LOCK TABLE works")});
    // Asked over the connection that holds the lock, so the number is that of the very session the
    // import must name.
    const QString holder = Rows(database, QStringLiteral("SELECT pg_backend_pid()")).value(0);
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    QVERIFY(StartEwz(process, ImportArguments(database.target)));
    QElapsedTimer waited;
    waited.start();
    QByteArray err;
    // Collects output in steps of up to 200 ms until a whole line has arrived, for at most about
    // 20 seconds. The lock is still held here, so the line must be written during the wait, not
    // after it.
    while (!err.contains('\n') && waited.elapsed() < 20000) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains(QStringLiteral("ewz: база «%1» занята: её держит сеанс %2 пользователя "
                                         "ewz (psql, на сервере) с ")
                              .arg(database.target, holder)
                              .toUtf8()) &&
                 err.contains("; жду (не дольше 120 с)…\n"),
             err.constData());
    // Ends the transaction and so releases the lock; the waiting process can now finish by itself.
    Execute(database, {QStringLiteral("COMMIT")});
    QVERIFY(process.waitForFinished(60000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(err.count('\n'), 2);  // the wait, the summary
}

void DatabaseServerTest::aHeldTableIsGivenUpAfterTheLimit() {
    const TestDatabase database = Database(QStringLiteral("given_up"));
    QCOMPARE(Import(database.target).exitCode, 0);
    Execute(database, {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE works")});
    // The ewz process inherits this variable, which replaces the limit of 120 seconds that the
    // previous test expects. It is removed right after the run so that later imports keep the
    // usual limit.
    qputenv("EWZ_TEST_WAIT_LIMIT_SECONDS", "5");
    const EwzRun run = Import(database.target);
    qunsetenv("EWZ_TEST_WAIT_LIMIT_SECONDS");
    // The lock is released before the checks, because a failed check leaves the function at once.
    Execute(database, {QStringLiteral("ROLLBACK")});
    QCOMPARE(run.exitCode, 2);
    // Two lines are expected: the notice of the wait and then the message of giving up, whose "5
    // с" repeats the limit set above.
    QVERIFY2(run.err.count('\n') == 2 && run.err.contains("занята: её держит сеанс") &&
                 run.err.endsWith(QStringLiteral("ewz: база «%1» занята дольше 5 с; уже записанные "
                                                 "работы целы; запустите импорт ещё раз\n")
                                      .arg(database.target)
                                      .toUtf8()),
             run.err.constData());
}

// The server stops while the works go in: one line says so, none of the drivers' hundreds.
void DatabaseServerTest::aServerLostDuringTheImport() {
    const TestDatabase database = Database(QStringLiteral("lost"));
    // Each work waits a little in the server, so that the import is still writing when it stops.
    Execute(database, {QStringLiteral("CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN PERFORM pg_sleep(0.1); RETURN NEW; END $$")});
    // The trigger can be created only once the table works exists, so a first import at full speed
    // creates the tables. Its rows are then deleted, so that the second import has all 400 works
    // to write again.
    QCOMPARE(Import(database.target).exitCode, 0);
    Execute(database, {QStringLiteral("DELETE FROM works"), QStringLiteral("DELETE FROM problems"),
                       QStringLiteral("CREATE TRIGGER slow BEFORE INSERT ON works FOR EACH ROW "
                                      "EXECUTE FUNCTION slow()")});
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    QVERIFY(StartEwz(process, ImportArguments(database.target)));
    QElapsedTimer waited;
    waited.start();
    // Another session sees only committed rows, so 20 counted works are already stored while most
    // of the 400 are still to come. At 0.1 seconds a row, one session would need 40 seconds for
    // all of them, which leaves time to stop the server.
    while (Count(database, QStringLiteral("SELECT count(*) FROM works")) < 20 &&
           waited.elapsed() < 30000) {
        QThread::msleep(50);
    }
    QVERIFY2(m_cluster->StopImmediately().isEmpty(), "the server did not stop");
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    // The shared server is started again before the outcome is checked, since a failed check would
    // return and leave it stopped.
    QVERIFY2(m_cluster->StartAgain().isEmpty(), "the server did not start again");
    QCOMPARE(process.exitCode(), 2);
    // The loss must be reported in one full line that names the database. One more line is allowed
    // beside it, but no driver text, however many inserts failed.
    QVERIFY2(err.contains(QStringLiteral("ewz: связь с базой «%1» потеряна; уже записанные работы "
                                         "целы; запустите импорт ещё раз\n")
                              .arg(database.target)
                              .toUtf8()) &&
                 err.count('\n') <= 2 && !HasDriverEnglish(err),
             err.constData());
}

QTEST_GUILESS_MAIN(DatabaseServerTest)
#include "database_server_test.moc"
