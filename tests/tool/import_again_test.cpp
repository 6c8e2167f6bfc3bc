#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// A second import of files whose bytes are stored already: they are taken as stored, and reported
// exactly as the first import reported them, unless the registry or this very import changed
// what their checks or their works would give.
class ImportAgainTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void unchangedFilesReportAsBefore_data();
    void unchangedFilesReportAsBefore();
    void aWorkWrittenEarlierInTheRunIsReadAgain();

private:
    EwzRun Import(const TestDatabase& database, bool registry);
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<PostgresCluster> m_cluster;
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// Gives the author a name-mismatch, the teacher nothing: only a run with it finds a problem.
const QByteArray kRegistry = QByteArray(
    "participant_id;surname;name;patronymic\r\n"
    "123-456-798;Иванова;Анастасия;Петровна\r\n"
    "765-432-193;Петров;Сергей;Иванович\r\n");

void Exec(const TestDatabase& database, const QString& statement) {
    QSqlQuery query(database.Handle());
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

}  // namespace

void ImportAgainTest::initTestCase() {
    m_cluster = StartTestCluster();
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void ImportAgainTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
    WriteAll(Path(QStringLiteral("registry.csv")), kRegistry);
}

EwzRun ImportAgainTest::Import(const TestDatabase& database, bool registry) {
    QStringList arguments{QStringLiteral("import"),   QStringLiteral("in"),
                          QStringLiteral("--db"),     database.target,
                          QStringLiteral("--format"), QStringLiteral("json")};
    if (registry) {
        arguments << QStringLiteral("--registry") << QStringLiteral("registry.csv");
    }
    return RunEwz(arguments, m_folder->path());
}

void ImportAgainTest::unchangedFilesReportAsBefore_data() {
    AddDatabaseRows();
}

void ImportAgainTest::unchangedFilesReportAsBefore() {
    QFETCH(bool, postgres);
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), PlainPassport());
    PassportDocumentInput wrongId = PlainPassport();
    wrongId.title = QStringLiteral("С ошибкой");
    wrongId.authors[0].id = "123-456-789";
    WriteFixture(Path(QStringLiteral("in/b.ewz.xml")), wrongId);
    WriteAll(Path(QStringLiteral("in/c.ewz.xml")), "<html/>");
    const TestDatabase database =
        NewTestDatabase(postgres, QStringLiteral("again"), m_folder->path(), m_cluster.get());

    const EwzRun first = Import(database, false);
    QCOMPARE(first.exitCode, 1);
    QVERIFY(first.out.contains("check-digits") && first.out.contains("not-passport"));
    QByteArray unchanged = first.out;
    unchanged.replace("\"added\"", "\"unchanged\"");
    const QStringList dump = DumpAll(database);
    const EwzRun second = Import(database, false);
    QCOMPARE(second.out, unchanged);
    QVERIFY2(second.err.contains("без изменений: 2;"), second.err.constData());
    QCOMPARE(DumpAll(database), dump);

    // Another registry finds other problems; once they are stored, they are reported from there.
    const EwzRun registered = Import(database, true);
    QVERIFY(registered.out.contains("name-mismatch"));
    QVERIFY(registered.err.contains("без изменений: 2;"));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(kRegistry, QCryptographicHash::Sha256).toHex());
    QCOMPARE(Rows(database, QStringLiteral("SELECT registry_sha256 FROM works ORDER BY file")),
             QStringList({digest, digest}));
    QCOMPARE(Import(database, true).out, registered.out);
    QCOMPARE(Import(database, false).out, unchanged);

    // The stored problems are what is reported, not a new reading: shown by a changed message.
    Exec(database, QStringLiteral("UPDATE problems SET message = 'из базы' WHERE code = "
                                  "'check-digits'"));
    QVERIFY(Import(database, false).out.contains("из базы"));

    // Works stored by the tables' first version, which knew files by the names typed and noted
    // no registry, are read again once.
    const QString copyProblems = QStringLiteral(
        "CREATE TABLE old_problems AS SELECT file, position, work_key, code, message FROM "
        "problems");
    for (const QString& statement :
         {QStringLiteral("DROP TABLE files"), QStringLiteral("DROP INDEX works_file_path"),
          QStringLiteral("ALTER TABLE works DROP COLUMN file_path"),
          QStringLiteral("ALTER TABLE works DROP COLUMN registry_sha256"), copyProblems,
          QStringLiteral("DROP TABLE problems"),
          QStringLiteral("ALTER TABLE old_problems RENAME TO problems"),
          QStringLiteral("UPDATE schema_version SET version = 1")}) {
        Exec(database, statement);
    }
    QCOMPARE(Import(database, false).out, unchanged);
    QCOMPARE(Rows(database, QStringLiteral("SELECT version FROM schema_version")),
             QStringList{QString::number(3)});
    QCOMPARE(Rows(database, QStringLiteral("SELECT registry_sha256 FROM works ORDER BY file")),
             QStringList({QString(), QString()}));
    QCOMPARE(Import(database, false).out, unchanged);
    QCOMPARE(DumpAll(database), dump);
}

// The file stored for a work, unchanged, comes after a newer passport of that work in the walk:
// it is the older one now, as a full read tells.
void ImportAgainTest::aWorkWrittenEarlierInTheRunIsReadAgain() {
    PassportDocumentInput old = PlainPassport();
    WriteFixture(Path(QStringLiteral("in/b.ewz.xml")), old);
    const TestDatabase database =
        NewTestDatabase(false, QStringLiteral("claimed"), m_folder->path(), nullptr);
    QCOMPARE(Import(database, false).exitCode, 0);
    PassportDocumentInput corrected = old;
    corrected.description = QStringLiteral("Исправленное описание.");
    corrected.storedUnixTime = old.storedUnixTime + 60;
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), corrected);
    const EwzRun again = Import(database, false);
    QVERIFY2(again.err.contains("добавлено работ: 0; заменено: 1; без изменений: 0; старше "
                                "сохраненных: 1;"),
             again.err.constData());
    QVERIFY(again.out.contains("\"older\""));
    QCOMPARE(Rows(database, QStringLiteral("SELECT file, code FROM problems")),
             QStringList{Shown(QStringLiteral("in/b.ewz.xml")) + QStringLiteral(" | same-work")});
}

QTEST_GUILESS_MAIN(ImportAgainTest)
#include "import_again_test.moc"
