/*
 * Checks that the database stays whole when ewz is killed in the middle of an import or runs twice
 * at once. initTestCase() writes one large set of passports that the tests share and do not
 * change. Each test first makes a reference database by one undisturbed import, then disturbs an
 * import into a second database and compares full dumps of the two. QProcess is used directly
 * where ewz must be still running while the test acts.
 */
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

// What an import leaves when it is killed, and two imports into one PostgreSQL at once.
class ImportSafetyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedImportLeavesNoHalfWork_data();
    void killedImportLeavesNoHalfWork();
    void concurrentImportsIntoOnePostgreSql();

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
    PassportDocumentInput input = FixturePassport();
    input.teachers.push_back(Person("555-000-105", QStringLiteral("Сидорова"),
                                    QStringLiteral("Мария"), QStringLiteral("Ильинична")));
    for (int i = 0; i < kPassports; ++i) {
        // The number in the title gives each passport a work key of its own; with equal titles
        // they would all be one work, as the author is the same.
        input.title = QStringLiteral("Работа номер %1").arg(i);
        WriteFixture(
            m_folder.filePath(QStringLiteral("in/%1.ewz.xml").arg(i, 4, 10, QLatin1Char('0'))),
            input);
    }
}

void ImportSafetyTest::killedImportLeavesNoHalfWork_data() {
    AddDatabaseRows();
}

// Kills ewz once some works are visible, checks that only whole works remain, then lets a second
// import finish the job.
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
    process.start(QStringLiteral(VELMORA_EWZ_PATH), ImportArguments(database));
    QVERIFY(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    int imported = 0;
    // Reads through the test's own connection, so it counts what ewz has already committed. One
    // work is there from the start; the time limit ends the wait if the count never reaches 50.
    while ((imported = Count(database, QStringLiteral("SELECT count(*) FROM works"))) < 50 &&
           waited.elapsed() < 60000) {
        QThread::msleep(2);
    }
    // The process gets no chance to clean up or roll back, so whatever is whole afterwards is owed
    // to the database's transactions.
    process.kill();
    QVERIFY(process.waitForFinished());
    const int left = Count(database, QStringLiteral("SELECT count(*) FROM works"));
    // Logged because the point at which the kill lands differs from run to run.
    qInfo("killed after %d of %d works", left, kPassports);
    // Works seen as committed before the kill must still be there; ewz may have added more between
    // the last count and its end.
    QVERIFY(left >= imported);
    QCOMPARE(Count(database, kHalfWorks), 0);
    QCOMPARE(Count(database, kStrayRows), 0);

    const EwzRun next = RunEwz(ImportArguments(database), m_folder.path());
    QCOMPARE(next.exitCode, 0);
    // Equal dumps show that the interrupted import leaves no trace once a later one has completed
    // it.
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
    // Both processes are started before either is waited for, so that their imports overlap.
    for (QProcess* process : {&first, &second}) {
        process->setWorkingDirectory(m_folder.path());
        process->start(QStringLiteral(VELMORA_EWZ_PATH), ImportArguments(database));
    }
    int added = 0;
    for (QProcess* process : {&first, &second}) {
        QVERIFY(process->waitForFinished(120000));
        const QByteArray err = process->readAllStandardError();
        // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 err.constData());
        const qsizetype at = err.indexOf("добавлено работ: ");
        QVERIFY(at >= 0);
        // Takes the number between the label and the next semicolon: "добавлено работ: 350;" gives
        // 350. qstrlen counts bytes, as the offsets of a QByteArray do, so the Cyrillic label is
        // skipped whole.
        added += err.mid(at + qsizetype(qstrlen("добавлено работ: "))).split(';').first().toInt();
    }
    // The two counts may split in any way, such as 350 and 250, but a work claimed by both would
    // bring the sum above 600.
    QCOMPARE(added, kPassports);
    QCOMPARE(DumpAll(database), DumpAll(reference));
}

QTEST_GUILESS_MAIN(ImportSafetyTest)
#include "import_safety_test.moc"
