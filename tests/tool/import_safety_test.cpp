#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// What an import leaves when it is killed or the database refuses a work, and two imports into
// one PostgreSQL at once.
class ImportSafetyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedImportLeavesNoHalfWork_data();
    void killedImportLeavesNoHalfWork();
    void concurrentImportsIntoOnePostgreSql();
    void refusedWorkKeepsTheWorksBeforeIt();

private:
    TestDatabase NewDatabase(bool postgres, const QString& name) {
        // The suffix keeps the names apart when the same test runs for both kinds of database in
        // the one shared folder.
        return NewTestDatabase(postgres, name + (postgres ? QStringLiteral("_pg") : QString()),
                               m_folder.path(), m_cluster.get());
    }
    QStringList ImportArguments(const TestDatabase& database) const {
        return {QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("--db"),
                database.target};
    }

    std::unique_ptr<PostgresCluster> m_cluster;
    QTemporaryDir m_folder;
};

namespace {

constexpr int kPassports = 600;
// Far beyond what the concurrent imports take under ThreadSanitizer, also on two busy cores (2 s).
constexpr qint64 kStalledAfterMs = 150000;

// Works whose rows are not whole: each passport here has one section, one author and two teachers.
const QString kHalfWorks = QStringLiteral(
    "SELECT count(*) FROM works w WHERE (SELECT count(*) FROM people p WHERE p.work_key = "
    "w.work_key) <> 3 OR (SELECT count(*) FROM work_sections s WHERE s.work_key = w.work_key) <> "
    "1");
// Looks the other way round: people and sections whose work is missing. The query above starts
// from works and cannot see such rows.
const QString kStrayRows = QStringLiteral(
    "SELECT (SELECT count(*) FROM people p WHERE NOT EXISTS (SELECT 1 FROM works w WHERE "
    "w.work_key = p.work_key)) + (SELECT count(*) FROM work_sections s WHERE NOT EXISTS (SELECT "
    "1 FROM works w WHERE w.work_key = s.work_key))");

// Gives -1 unless the result is exactly one row, so a failed reading keeps the polling loop going
// and cannot pass for the expected 0.
int Count(const TestDatabase& database, const QString& statement) {
    const QStringList rows = Rows(database, statement);
    return rows.size() == 1 ? rows.first().toInt() : -1;
}

}  // namespace

void ImportSafetyTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    m_cluster = StartTestCluster();
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("in")));
    PassportDocumentInput input = PlainPassport();
    input.teachers.push_back(Person("555-000-105", QStringLiteral("Сидорова"),
                                    QStringLiteral("Мария"), QStringLiteral("Ильинична")));
    for (int i = 0; i < kPassports; ++i) {
        input.title = QStringLiteral("Работа номер %1").arg(i);
        WriteFixture(
            m_folder.filePath(QStringLiteral("in/%1.ewz.xml").arg(i, 4, 10, QLatin1Char('0'))),
            input);
    }
}

void ImportSafetyTest::killedImportLeavesNoHalfWork_data() {
    AddDatabaseRows();
}

void ImportSafetyTest::killedImportLeavesNoHalfWork() {
    QFETCH(bool, postgres);
    const TestDatabase reference = NewDatabase(postgres, QStringLiteral("reference"));
    QCOMPARE(RunEwz(ImportArguments(reference), m_folder.path()).exitCode, 0);
    const TestDatabase database = NewDatabase(postgres, QStringLiteral("killed"));
    // The schema is there before the kill, so that the count can be read while ewz writes.
    QCOMPARE(RunEwz({QStringLiteral("import"), QStringLiteral("in/0000.ewz.xml"),
                     QStringLiteral("--db"), database.target},
                    m_folder.path())
                 .exitCode,
             0);
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    QVERIFY(StartEwz(process, ImportArguments(database)));
    QElapsedTimer waited;
    waited.start();
    int imported = 0;
    while ((imported = Count(database, QStringLiteral("SELECT count(*) FROM works"))) < 50 &&
           waited.elapsed() < 60000) {
        QThread::msleep(2);
    }
    process.kill();
    QVERIFY(process.waitForFinished());
    const int left = Count(database, QStringLiteral("SELECT count(*) FROM works"));
    qInfo("killed after %d of %d works", left, kPassports);
    QVERIFY(left >= imported);
    QCOMPARE(Count(database, kHalfWorks), 0);
    QCOMPARE(Count(database, kStrayRows), 0);

    const EwzRun next = RunEwz(ImportArguments(database), m_folder.path());
    QVERIFY2(next.exitCode == 0, next.err.constData());
    QCOMPARE(DumpAll(database), DumpAll(reference));
}

// Both import the whole folder at the same moment: each work is added by one of them and found
// unchanged by the other, and the database is that of one import.
void ImportSafetyTest::concurrentImportsIntoOnePostgreSql() {
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is tested on Linux only");
    }
    const TestDatabase reference = NewDatabase(true, QStringLiteral("single"));
    QCOMPARE(RunEwz(ImportArguments(reference), m_folder.path()).exitCode, 0);
    const TestDatabase database = NewDatabase(true, QStringLiteral("shared"));
    QProcess first;
    QProcess second;
    for (QProcess* process : {&first, &second}) {
        process->setWorkingDirectory(m_folder.path());
        QVERIFY(StartEwz(*process, ImportArguments(database)));
    }
    // Both are waited for together, so that neither stops on a full pipe while the other is
    // waited for; a stalled pair is shown with what the server's connections were doing.
    QElapsedTimer waited;
    waited.start();
    QByteArray errs[2];
    while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
        int i = 0;
        for (QProcess* process : {&first, &second}) {
            process->waitForFinished(50);
            errs[i++] += process->readAllStandardError();
        }
        if (waited.elapsed() > kStalledAfterMs) {
            const QStringList activity =
                Rows(database,
                     QStringLiteral("SELECT pid, state, wait_event_type, wait_event, query "
                                    "FROM pg_stat_activity WHERE datname = current_database()"));
            first.kill();
            second.kill();
            first.waitForFinished();
            second.waitForFinished();
            QFAIL(qPrintable(QStringLiteral("the imports still ran after %1 ms; the server's "
                                            "connections:\n%2\nfirst: %3\nsecond: %4")
                                 .arg(kStalledAfterMs)
                                 .arg(activity.join(QLatin1Char('\n')),
                                      QString::fromUtf8(errs[0] + first.readAllStandardError()),
                                      QString::fromUtf8(errs[1] + second.readAllStandardError()))));
        }
    }
    qInfo("both imports ended after %lld ms", qlonglong(waited.elapsed()));
    int added = 0;
    int i = 0;
    for (QProcess* process : {&first, &second}) {
        const QByteArray err = errs[i++] + process->readAllStandardError();
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 err.constData());
        const qsizetype at = err.indexOf("добавлено работ: ");
        QVERIFY(at >= 0);
        added += err.mid(at + qsizetype(qstrlen("добавлено работ: "))).split(';').first().toInt();
    }
    QCOMPARE(added, kPassports);
    QCOMPARE(DumpAll(database), DumpAll(reference));
}

// SQLite takes the works several to a transaction: when it refuses one, those before it in the
// walk are stored all the same, none after it, and the next import finishes the job.
void ImportSafetyTest::refusedWorkKeepsTheWorksBeforeIt() {
    const TestDatabase database = NewDatabase(false, QStringLiteral("refused"));
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("empty")));
    QCOMPARE(RunEwz({QStringLiteral("import"), QStringLiteral("empty"), QStringLiteral("--db"),
                     database.target},
                    m_folder.path())
                 .exitCode,
             0);
    QSqlQuery query(database.Handle());
    QVERIFY(query.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON works WHEN NEW.title = 'Работа номер 300' "
        "BEGIN SELECT RAISE(ABORT, 'отказано'); END")));
    const EwzRun refused = RunEwz(ImportArguments(database), m_folder.path());
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("не принимает работу") &&
                 refused.err.contains("добавлено работ: 300;"),
             refused.err.constData());
    QCOMPARE(Count(database, QStringLiteral("SELECT count(*) FROM works")), 300);
    QCOMPARE(Count(database, QStringLiteral("SELECT count(*) FROM works WHERE title = 'Работа "
                                            "номер 299'")),
             1);
    QCOMPARE(Count(database, kHalfWorks), 0);

    QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    const EwzRun again = RunEwz(ImportArguments(database), m_folder.path());
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.err.contains("добавлено работ: 300; заменено: 0; без изменений: 300;"),
             again.err.constData());
}

QTEST_GUILESS_MAIN(ImportSafetyTest)
#include "import_safety_test.moc"
