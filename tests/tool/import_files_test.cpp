#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// A committee's folder as it really changes between imports: files renamed, swapped, renumbered,
// copied, corrected and withdrawn, named by other spellings of their paths, imported in either
// order and by several members at once. After every import the works are exactly what the files
// hold, and the report, its JSON and the tables say the same.
class ImportFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void worksFollowTheirFiles_data();
    void worksFollowTheirFiles();
    void aFileIsTheSameHoweverItsPathIsTyped_data();
    void aFileIsTheSameHoweverItsPathIsTyped();
    void eitherOrderGivesTheSameTables_data();
    void eitherOrderGivesTheSameTables();
    void concurrentImportsGiveTheTablesOfOne();
    void aPassportTheDatabaseRefusesFailsAlone();

private:
    TestDatabase NewDatabase(bool postgres, const QString& name) {
        return NewTestDatabase(
            postgres,
            QStringLiteral("%1_%2%3").arg(name, QString::number(++m_databases),
                                          postgres ? QStringLiteral("_pg") : QString()),
            m_folder->path(), m_cluster.get());
    }
    EwzRun Import(const TestDatabase& database, const QStringList& paths = {QStringLiteral("in")},
                  const QStringList& options = {}, const QString& from = QString()) {
        return RunEwz(QStringList{QStringLiteral("import")} + paths +
                          QStringList{QStringLiteral("--db"), database.target,
                                      QStringLiteral("--format"), QStringLiteral("json")} +
                          options,
                      from.isEmpty() ? m_folder->path() : from);
    }
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<PostgresCluster> m_cluster;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_databases = 0;
};

namespace {

PassportDocumentInput Work(int number) {
    PassportDocumentInput input = PlainPassport();
    input.title = QStringLiteral("Работа номер %1").arg(number);
    return input;
}

QString Name(int number) {
    return QStringLiteral("in/%1.ewz.xml").arg(number);
}

// A file's name as a JSON line writes it.
QByteArray InJson(const QString& name) {
    return Shown(name).replace(QLatin1Char('\\'), QLatin1String("\\\\")).toUtf8();
}

QString Sha256(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
}

void Move(const QString& from, const QString& to) {
    QVERIFY2(QFile::rename(from, to), qPrintable(from + QStringLiteral(" → ") + to));
}

// The passports of the folder, each file's bytes by its name as ewz shows it.
QMap<QString, QString> FilesOf(const QString& root, const QString& folder) {
    QMap<QString, QString> files;
    for (const QString& name : QDir(root + QLatin1Char('/') + folder)
                                   .entryList({QStringLiteral("*.ewz.xml")}, QDir::Files)) {
        const QString relative = folder + QLatin1Char('/') + name;
        files.insert(Shown(relative), Sha256(root + QLatin1Char('/') + relative));
    }
    return files;
}

// Every work's file holds the stored bytes, and every passport of the folder is a stored work
// or a copy of one (byte for byte the same); extra: works of files that are gone but kept.
void CheckWorksAreWhatFilesHold(const TestDatabase& database, const QString& root, int extra) {
    const QMap<QString, QString> files = FilesOf(root, QStringLiteral("in"));
    QSet<QString> stored;
    int held = 0;
    for (const QString& row :
         Rows(database, QStringLiteral("SELECT file, source_sha256 FROM works"))) {
        const QStringList fields = row.split(QStringLiteral(" | "));
        QCOMPARE(fields.size(), 2);
        stored.insert(fields[1]);
        if (files.contains(fields[0])) {
            QVERIFY2(files.value(fields[0]) == fields[1],
                     qPrintable(fields[0] + QStringLiteral(" holds other bytes than its work")));
            ++held;
        }
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QVERIFY2(stored.contains(file.value()), qPrintable(file.key() + QStringLiteral(" lost")));
    }
    QCOMPARE(int(stored.size()), held + extra);
}

// The last JSON line of each file: its verdict and problems are those of the tables.
void CheckReportIsTheTables(const TestDatabase& database, const QByteArray& json) {
    QMap<QString, QJsonObject> last;
    for (const QByteArray& line : json.split('\n')) {
        if (!line.isEmpty()) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            last.insert(object.value(QStringLiteral("file")).toString(), object);
        }
    }
    const QStringList holders = Rows(database, QStringLiteral("SELECT file FROM works"));
    for (auto file = last.cbegin(); file != last.cend(); ++file) {
        const QString verdict = file->value(QStringLiteral("import")).toString();
        if (verdict == QLatin1String("missing") || verdict == QLatin1String("removed")) {
            continue;
        }
        const bool stored = verdict == QLatin1String("added") ||
                            verdict == QLatin1String("replaced") ||
                            verdict == QLatin1String("unchanged");
        QVERIFY2(stored == holders.contains(file.key()),
                 qPrintable(file.key() + QStringLiteral(" is reported ") + verdict));
        QStringList reported;
        for (const QJsonValue problem : file->value(QStringLiteral("problems")).toArray()) {
            reported << problem[QStringLiteral("code")].toString() + QStringLiteral(" | ") +
                            problem[QStringLiteral("detail")].toString();
        }
        QCOMPARE(reported, Rows(database, QStringLiteral("SELECT code, message FROM problems "
                                                         "WHERE file = '%1' ORDER BY position")
                                              .arg(file.key())));
    }
}

void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

}  // namespace

void ImportFilesTest::initTestCase() {
    m_cluster = StartTestCluster();
    const QString failure = m_cluster ? m_cluster->Error() : QString();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void ImportFilesTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
}

void ImportFilesTest::worksFollowTheirFiles_data() {
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("change");
    for (const bool postgres : {false, true}) {
        if (postgres && !kPostgresTests) {
            continue;
        }
        for (const char* change : {"swap", "renumber down", "renumber up", "rotate three", "copy",
                                   "delete", "delete and remove"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite"),
                QLatin1String(change))))
                << postgres << QString::fromLatin1(change);
        }
    }
}

void ImportFilesTest::worksFollowTheirFiles() {
    QFETCH(bool, postgres);
    QFETCH(QString, change);
    for (int i = 0; i < 4; ++i) {
        WriteFixture(Path(Name(i)), Work(i));
    }
    const TestDatabase database = NewDatabase(postgres, QStringLiteral("follow"));
    QCOMPARE(Import(database).exitCode, 0);

    QStringList options;
    QString expected;  // in the summary
    int kept = 0;      // works of files that are gone, still stored
    if (change == QLatin1String("swap")) {
        Move(Path(Name(0)), Path(QStringLiteral("in/x")));
        Move(Path(Name(1)), Path(Name(0)));
        Move(Path(QStringLiteral("in/x")), Path(Name(1)));
        expected = QStringLiteral("добавлено работ: 0; заменено: 2; без изменений: 2;");
    } else if (change == QLatin1String("renumber down")) {
        QVERIFY(QFile::remove(Path(Name(0))));
        for (int i = 1; i < 4; ++i) {
            Move(Path(Name(i)), Path(Name(i - 1)));
        }
        expected = QStringLiteral("заменено: 3;");
    } else if (change == QLatin1String("renumber up")) {
        for (int i = 3; i >= 0; --i) {
            Move(Path(Name(i)), Path(Name(i + 1)));
        }
        WriteFixture(Path(Name(0)), Work(9));
        expected = QStringLiteral("добавлено работ: 1; заменено: 4;");
    } else if (change == QLatin1String("rotate three")) {
        Move(Path(Name(0)), Path(QStringLiteral("in/x")));
        Move(Path(Name(2)), Path(Name(0)));
        Move(Path(Name(1)), Path(Name(2)));
        Move(Path(QStringLiteral("in/x")), Path(Name(1)));
        expected = QStringLiteral("заменено: 3; без изменений: 1;");
    } else if (change == QLatin1String("copy")) {
        // A later copy is the newer file: it holds the work, the first one names it.
        QVERIFY(QFile::copy(Path(Name(1)), Path(Name(5))));
        SetModified(Path(Name(5)), QDateTime::currentDateTimeUtc().addSecs(60));
        expected = QStringLiteral(
            "добавлено работ: 0; заменено: 1; без изменений: 3; старше "
            "сохраненных: 1;");
    } else if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(Path(Name(2))));
        expected = QStringLiteral("без изменений: 3;");
        kept = 1;
    } else {
        QVERIFY(QFile::remove(Path(Name(2))));
        options << QStringLiteral("--remove-missing");
        expected = QStringLiteral("без изменений: 3;");
    }
    const EwzRun again = Import(database, {QStringLiteral("in")}, options);
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.err.contains(expected.toUtf8()), again.err.constData());
    CheckWorksAreWhatFilesHold(database, m_folder->path(), kept);
    CheckReportIsTheTables(database, again.out);
    if (change.startsWith(QLatin1String("delete"))) {
        QVERIFY2(again.out.contains(InJson(Name(2)) + "\",\"import\":\"" +
                                    (kept ? "missing" : "removed")),
                 again.out.constData());
        QCOMPARE(Rows(database, QStringLiteral("SELECT count(*) FROM files")),
                 QStringList{QString::number(3 + kept)});
    }
    if (change == QLatin1String("copy")) {
        QCOMPARE(Rows(database, QStringLiteral("SELECT file, code FROM problems")),
                 QStringList{Shown(Name(1)) + QStringLiteral(" | same-work")});
    }

    // Imported again as it is, nothing changes, and the report says so.
    const QStringList dump = DumpAll(database);
    const EwzRun unchanged = Import(database, {QStringLiteral("in")}, options);
    QCOMPARE(unchanged.exitCode, 0);
    QVERIFY2(unchanged.err.contains("добавлено работ: 0; заменено: 0;"), unchanged.err.constData());
    QCOMPARE(DumpAll(database), dump);
    CheckReportIsTheTables(database, unchanged.out);
}

void ImportFilesTest::aFileIsTheSameHoweverItsPathIsTyped_data() {
    AddDatabaseRows();
}

// The folder imported as in, ./in, its absolute path, from inside it and through a link (on
// Windows in other letters' case): one set
// of files. A passport corrected and retitled under one spelling leaves nothing behind under
// another.
void ImportFilesTest::aFileIsTheSameHoweverItsPathIsTyped() {
    QFETCH(bool, postgres);
    PassportDocumentInput wrongId = Work(1);
    wrongId.authors[0].id = "123-456-789";
    WriteFixture(Path(Name(0)), Work(0));
    WriteFixture(Path(Name(1)), wrongId);
#ifdef Q_OS_WIN
    // Windows names a folder in any letter case (and QFile::link makes a shortcut, not a link).
    const QString other = QStringLiteral("IN");
#else
    const QString other = QStringLiteral("link");
    QVERIFY(QFile::link(Path(QStringLiteral("in")), Path(other)));
#endif
    const TestDatabase database = NewDatabase(postgres, QStringLiteral("spelling"));
    QCOMPARE(Import(database).exitCode, 0);
    const auto counts = [&] {
        return Rows(database, QStringLiteral("SELECT (SELECT count(*) FROM files), (SELECT "
                                             "count(*) FROM works), (SELECT count(*) FROM "
                                             "problems)"));
    };
    const QStringList first = counts();
    QCOMPARE(first, QStringList{QStringLiteral("2 | 2 | 1")});
    const QString inside = Path(QStringLiteral("in"));
    const std::pair<QString, QString> spellings[] = {
        {QStringLiteral("./in"), QString()},
        {Path(QStringLiteral("in")), QString()},
        {QStringLiteral("."), inside},
        {other, QString()},
    };
    for (const auto& [path, from] : spellings) {
        const EwzRun run = Import(database, {path}, {}, from);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("добавлено работ: 0; заменено: 0; без изменений: 2;"),
                 run.err.constData());
        QCOMPARE(counts(), first);
    }
    // Corrected and retitled, imported through the other spelling: the old title's work and the
    // problem go.
    PassportDocumentInput corrected = Work(7);
    corrected.storedUnixTime += 60;
    WriteFixture(Path(Name(1)), corrected);
    QCOMPARE(Import(database, {other}).exitCode, 0);
    QCOMPARE(counts(), QStringList{QStringLiteral("2 | 2 | 0")});
    QCOMPARE(Rows(database, QStringLiteral("SELECT title FROM works ORDER BY title")),
             QStringList({QStringLiteral("Работа номер 0"), QStringLiteral("Работа номер 7")}));
    QCOMPARE(Rows(database, QStringLiteral("SELECT file FROM works ORDER BY title")),
             QStringList({Shown(other + QStringLiteral("/0.ewz.xml")),
                          Shown(other + QStringLiteral("/1.ewz.xml"))}));
}

void ImportFilesTest::eitherOrderGivesTheSameTables_data() {
    AddDatabaseRows();
}

// Copies of one work (a damaged one among them, saved at the same moment), one identifier with two
// names, and files that are no passports: named in one order and in the other, the tables are
// the same; again unchanged, no row changes.
void ImportFilesTest::eitherOrderGivesTheSameTables() {
    QFETCH(bool, postgres);
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-600);
    WriteFixture(Path(Name(0)), Work(0));
    PassportDocumentInput damaged = Work(0);
    damaged.pictureBase64 = QStringLiteral("AAAA");
    WriteFixture(Path(Name(1)), damaged);
    WriteFixture(Path(Name(2)), Work(0));
    PassportDocumentInput renamed = Work(3);
    renamed.teachers[0].surname = "Petrov";
    WriteFixture(Path(Name(3)), renamed);
    WriteAll(Path(Name(4)), "<html/>");
    for (int i = 0; i < 5; ++i) {
        // The damaged copy is the latest file: it still loses to the whole one.
        SetModified(Path(Name(i)), time.addSecs(i == 1 ? 60 : i));
    }
    QStringList forward;
    for (int i = 0; i < 5; ++i) {
        forward << Name(i);
    }
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());

    const TestDatabase one = NewDatabase(postgres, QStringLiteral("forward"));
    const EwzRun first = Import(one, forward);
    QCOMPARE(first.exitCode, 1);
    QVERIFY2(first.err.contains("добавлено работ: 2; заменено: 0; без изменений: 0; старше "
                                "сохраненных: 2; не импортировано файлов: 1."),
             first.err.constData());
    CheckReportIsTheTables(one, first.out);
    const TestDatabase other = NewDatabase(postgres, QStringLiteral("backward"));
    const EwzRun second = Import(other, backward);
    CheckReportIsTheTables(other, second.out);
    QCOMPARE(DumpAll(other), DumpAll(one));
    QCOMPARE(Rows(one, QStringLiteral("SELECT file FROM works ORDER BY file")),
             QStringList({Shown(Name(2)), Shown(Name(3))}));
    QCOMPARE(Rows(one, QStringLiteral("SELECT file, code FROM problems WHERE code IN "
                                      "('same-work', 'same-person') ORDER BY file, position")),
             QStringList({Shown(Name(0)) + QStringLiteral(" | same-work"),
                          Shown(Name(1)) + QStringLiteral(" | same-work"),
                          Shown(Name(2)) + QStringLiteral(" | same-person"),
                          Shown(Name(3)) + QStringLiteral(" | same-person")}));

    const QStringList dump = DumpAll(one);
    const EwzRun again = Import(one, backward);
    QVERIFY2(again.err.contains("добавлено работ: 0; заменено: 0; без изменений: 2; старше "
                                "сохраненных: 2;"),
             again.err.constData());
    QCOMPARE(DumpAll(one), dump);
    CheckReportIsTheTables(one, again.out);
}

// Four imports of one folder at once into one PostgreSQL database give the tables of one import,
// its problems included.
void ImportFilesTest::concurrentImportsGiveTheTablesOfOne() {
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is tested on Linux only");
    }
    for (int i = 0; i < 60; ++i) {
        PassportDocumentInput work = Work(i % 20);  // three copies of each work
        work.storedUnixTime += i / 20;
        if (i % 7 == 0) {
            work.teachers[0].name = "Sergey";
        }
        WriteFixture(Path(Name(i)), work);
    }
    const TestDatabase reference = NewDatabase(true, QStringLiteral("alone"));
    QCOMPARE(Import(reference).exitCode, 0);
    const TestDatabase shared = NewDatabase(true, QStringLiteral("together"));
    std::vector<std::unique_ptr<QProcess>> imports;
    for (int i = 0; i < 4; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(m_folder->path());
        QVERIFY(StartEwz(*process, {QStringLiteral("import"), QStringLiteral("in"),
                                    QStringLiteral("--db"), shared.target}));
        imports.push_back(std::move(process));
    }
    for (const auto& process : imports) {
        QVERIFY(process->waitForFinished(120000));
        QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    }
    QCOMPARE(DumpAll(shared), DumpAll(reference));
}

// A PostgreSQL database in Windows-1251 cannot hold a character that code page lacks: that one
// passport is not imported and says why, the others are.
void ImportFilesTest::aPassportTheDatabaseRefusesFailsAlone() {
    if (!kPostgresTests) {
        QSKIP("PostgreSQL is tested on Linux only");
    }
    for (int i = 0; i < 5; ++i) {
        PassportDocumentInput work = Work(i);
        if (i == 2) {
            work.description = QStringLiteral("Иероглиф 水 в описании");
        }
        WriteFixture(Path(Name(i)), work);
    }
    QSqlDatabase admin = NewDatabase(true, QStringLiteral("admin")).Handle();
    const QString name = m_cluster->DatabaseName(QStringLiteral("cp1251"));
    QVERIFY(QSqlQuery(admin).exec(
        QStringLiteral("CREATE DATABASE %1 ENCODING 'WIN1251' LC_COLLATE 'C' LC_CTYPE 'C' "
                       "TEMPLATE template0")
            .arg(name)));
    const TestDatabase database{m_cluster->Uri(QStringLiteral("cp1251")), admin.connectionName()};
    const EwzRun run = Import(database);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("добавлено работ: 4;") && run.err.contains("не импортировано "
                                                                         "файлов: 1."),
             run.err.constData());
    QVERIFY2(run.out.contains(InJson(Name(2)) + "\",\"import\":\"not-imported\""),
             run.out.constData());
}

QTEST_GUILESS_MAIN(ImportFilesTest)
#include "import_files_test.moc"
