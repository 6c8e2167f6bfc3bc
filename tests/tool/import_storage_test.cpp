/*
 * Runs ewz as a child process against SQLite files and checks what it does to the disk, to readers
 * and to other holders of the file. The setup writes folders of passports into one temporary
 * folder, and the tests import from these into database files of their own, named after the data
 * row so that rows don't meet. Imports get the temporary folder as working directory, so short
 * names such as "small" resolve inside it. Results are read from the exit code, the text on
 * standard error, the files' sizes and a count of works over a separate connection.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"

// How an import uses an SQLite file: the disk it takes while it writes, what it leaves for
// readers, and how it waits for whoever else holds the file.
class ImportStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls a slot ending in _data before the test of the same name, then runs that test
    // once for each row; QFETCH must use the column's exact name and type.
    void diskStaysNearTheFinishedFile_data();
    void diskStaysNearTheFinishedFile();
    void fileIsReadableFromAReadOnlyFolder_data();
    void fileIsReadableFromAReadOnlyFolder();
    void importsStartedAtOnceIntoANewFileAllSucceed_data();
    void importsStartedAtOnceIntoANewFileAllSucceed();
    void aHeldFileIsWaitedForAloud_data();
    void aHeldFileIsWaitedForAloud();

private:
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    void WritePassports(const QString& folder, int count, qint64 storedUnixTime) const;

    // Holds the passports and the databases, and is deleted with the test object. Whatever is made
    // read-only inside it must become writable again for that to succeed.
    QTemporaryDir m_folder;
};

namespace {

// The expected messages in diskStaysNearTheFinishedFile spell this number out as "300;", so both
// must change together.
constexpr int kLargePassports = 300;
constexpr int kSmallPassports = 40;
// Highest ratio of the bytes on disk during an import to those of the finished file: a file of
// 20,000,000 bytes allows a peak of 27,000,000.
constexpr double kDiskCap = 1.35;
// 4,194,304 bytes, allowed for each file beside the database on its own and not for their sum.
constexpr qint64 kLeftJournalCap = 4 << 20;

// SQLite appends these to the full database name: the rollback journal, the write-ahead log and
// that log's shared-memory index.
const QStringList kBeside = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                             QStringLiteral("-shm")};

qint64 FileBytes(const QString& path) {
    // QFileInfo rather than a narrow name: a Windows user's folder is Cyrillic.
    const QFileInfo file(path);
    // A missing file counts as 0, so callers can add up or compare files that come and go during
    // an import.
    return file.exists() ? file.size() : 0;
}

// The database file and whatever SQLite keeps beside it.
qint64 DiskBytes(const QString& database) {
    qint64 bytes = FileBytes(database);
    for (const QString& suffix : kBeside) {
        bytes += FileBytes(database + suffix);
    }
    return bytes;
}

// Goes by existence, not size: an empty leftover is listed too, as "-wal (0 bytes)". An empty list
// means that the database stands alone.
QStringList LeftBeside(const QString& database) {
    QStringList left;
    for (const QString& suffix : kBeside) {
        if (QFile::exists(database + suffix)) {
            left << suffix + QStringLiteral(" (%1 bytes)").arg(FileBytes(database + suffix));
        }
    }
    return left;
}

QStringList ImportArguments(const QString& folder, const QString& database) {
    return {QStringLiteral("import"), folder, QStringLiteral("--db"), database};
}

// Gives -1 when the file can't be opened or has no works table, which can't be mistaken for a real
// count, 0 included.
int WorkCount(const QString& database) {
    QSqlDatabase handle =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    handle.setDatabaseName(database);
    int count = -1;
    if (handle.open()) {
        QSqlQuery query(handle);
        if (query.exec(QStringLiteral("SELECT count(*) FROM works")) && query.next()) {
            count = query.value(0).toInt();
        }
    }
    // The handle has to let go of the connection before its name is removed, or Qt warns that it
    // is still in use. The query is already gone with its block.
    handle = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return count;
}

}  // namespace

void ImportStorageTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    WritePassports(Path(QStringLiteral("large")), kLargePassports, 1384000000);
    // The same titles as in "large" with a stored time 1,000,000 seconds later, which makes an
    // import over "large" replace the works instead of finding them unchanged.
    WritePassports(Path(QStringLiteral("large-newer")), kLargePassports, 1385000000);
    WritePassports(Path(QStringLiteral("small")), kSmallPassports, 1384000000);
}

// Passports with pictures of a size that phones' photos take in a passport, each a work of its own.
void ImportStorageTest::WritePassports(const QString& folder, int count,
                                       qint64 storedUnixTime) const {
    QVERIFY(QDir().mkpath(folder));
    PassportDocumentInput input = PlainPassport();
    input.pictureBase64 = QString::fromLatin1(
        Base64EncodeToBytes(FixtureJpeg(300, 225), kPictureBase64GroupsPerLine));
    // Must agree with the size passed to FixtureJpeg above.
    input.pictureWidth = 300;
    input.pictureHeight = 225;
    input.storedUnixTime = storedUnixTime;
    for (int i = 0; i < count; ++i) {
        // The title is what tells the works apart, as the rest of the input stays the same through
        // the loop.
        input.title = QStringLiteral("Работа номер %1").arg(i);
        // The number is padded to four digits, so 7 gives 0007.ewz.xml; other tests rely on
        // 0000.ewz.xml being there.
        WriteFixture(QStringLiteral("%1/%2.ewz.xml").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                     input);
    }
}

void ImportStorageTest::diskStaysNearTheFinishedFile_data() {
    QTest::addColumn<bool>("replaceEveryWork");
    QTest::newRow("a new file") << false;
    QTest::newRow("every work replaced") << true;
}

// The file and its journal, sampled while ewz writes, against the file that is left.
void ImportStorageTest::diskStaysNearTheFinishedFile() {
    QFETCH(bool, replaceEveryWork);
    // The flag is written as a number: disk-0.sqlite for the new file, disk-1.sqlite for the
    // replaced works.
    const QString database = Path(QStringLiteral("disk-%1.sqlite").arg(replaceEveryWork));
    // Fills the file with the older passports first, so that the measured import below has a
    // stored work to replace for each one it reads.
    if (replaceEveryWork) {
        QCOMPARE(
            RunEwz(ImportArguments(QStringLiteral("large"), database), m_folder.path()).exitCode,
            0);
    }
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    QVERIFY(StartEwz(process, ImportArguments(replaceEveryWork ? QStringLiteral("large-newer")
                                                               : QStringLiteral("large"),
                                              database)));
    // Sampled between short waits for ewz (a thread of the test would be at odds with the forks
    // of the ThreadSanitizer build).
    QElapsedTimer waited;
    waited.start();
    qint64 peak = 0;
    bool finished = false;
    while (!finished && waited.elapsed() < 120000) {
        peak = std::max(peak, DiskBytes(database));
        // Waits at most 1 ms and so sets the pace of the sampling. A spike between two samples
        // goes unseen, so the peak is a lower bound.
        finished = process.waitForFinished(1);
    }
    QVERIFY(finished);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, err.constData());
    // The semicolon closes the number, so a count such as 3000 would not match.
    QVERIFY2(err.contains(replaceEveryWork ? "заменено: 300;" : "добавлено работ: 300;"),
             err.constData());
    const qint64 fileBytes = FileBytes(database);
    qInfo("finished file %lld bytes, at most %lld bytes during the import", qlonglong(fileBytes),
          qlonglong(peak));
    // Without this, a database that was never written would pass the next check as 0 <= 0.
    QVERIFY(fileBytes > 0);
    QVERIFY2(double(peak) <= kDiskCap * double(fileBytes),
             qPrintable(QStringLiteral("%1 bytes at the peak").arg(peak)));
    for (const QString& suffix : kBeside) {
        QVERIFY2(FileBytes(database + suffix) <= kLeftJournalCap, qPrintable(suffix));
    }
}

void ImportStorageTest::fileIsReadableFromAReadOnlyFolder_data() {
    QTest::addColumn<bool>("leftInWriteAheadMode");
    QTest::newRow("a new file") << false;
    QTest::newRow("a file an earlier import left in write-ahead mode") << true;
}

// What a CD or a write-protected stick gives a reader: a folder and a file it may not write.
void ImportStorageTest::fileIsReadableFromAReadOnlyFolder() {
    QFETCH(bool, leftInWriteAheadMode);
    const QString folder = Path(QStringLiteral("read-only-%1").arg(leftInWriteAheadMode));
    QVERIFY(QDir().mkpath(folder));
    const QString database = folder + QStringLiteral("/festival.sqlite");
    // One passport is enough to create the file, which must exist before the next step can switch
    // its mode.
    QCOMPARE(
        RunEwz(ImportArguments(QStringLiteral("small/0000.ewz.xml"), database), m_folder.path())
            .exitCode,
        0);
    if (leftInWriteAheadMode) {
        QSqlDatabase handle =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        handle.setDatabaseName(database);
        QVERIFY(handle.open());
        QSqlQuery query(handle);
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        // Query, handle and name go in this order. Closing the last connection also lets SQLite
        // fold the log into the file, so the import starts from a closed database.
        query = QSqlQuery();
        handle = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    }
    QCOMPARE(RunEwz(ImportArguments(QStringLiteral("small"), database), m_folder.path()).exitCode,
             0);
    QVERIFY2(LeftBeside(database).isEmpty(),
             qPrintable(LeftBeside(database).join(QStringLiteral(", "))));
    // Bytes 18 and 19 of the header: 2 for a file that needs its write-ahead log, 1 for none.
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads 20 bytes and drops the first 18; a file too short for that yields fewer digits and
    // fails as well.
    QCOMPARE(file.read(20).mid(18).toHex(), QByteArray("0101"));
    file.close();
#ifdef Q_OS_UNIX
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // The checks above have already run by now; a skip here gives up just the reading by another
    // program.
    if (sqlite3.isEmpty()) {
        QSKIP("the sqlite3 program is not installed (package sqlite3)");
    }
    // As root the modes would not stop SQLite from writing beside the file: the reader then runs
    // as nobody, who may only read and search what the test made.
    QStringList reader = {sqlite3};
    if (::geteuid() == 0) {
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (runuser.isEmpty()) {
            QSKIP("run as root without runuser: there is no user for whom the folder is read-only");
        }
        // The "--" ends runuser's own options, so that -readonly further on reaches sqlite3.
        reader = QStringList{runuser, QStringLiteral("-u"), QStringLiteral("nobody"),
                             QStringLiteral("--")} +
                 reader;
        // A QTemporaryDir is open to its owner alone. Others need the search right on it to reach
        // the folder inside, even when that folder and its file are readable to them.
        QVERIFY(QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadOther |
                                                           QFile::ExeOther));
    }
    QVERIFY(
        QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder, readOnlyFolder));
    QProcess process;
    process.start(reader.first(),
                  reader.mid(1) + QStringList{QStringLiteral("-readonly"), database,
                                              QStringLiteral("SELECT count(*) FROM works")});
    const bool finished = process.waitForFinished(60000);
    // Comes before the checks because a failing one returns at once, and a folder left without the
    // write right could not be emptied when the test ends.
    QFile::setPermissions(folder, readOnlyFolder | QFile::WriteOwner);
    QVERIFY(finished);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray::number(kSmallPassports));
    QVERIFY2(LeftBeside(database).isEmpty(),
             qPrintable(LeftBeside(database).join(QStringLiteral(", "))));
#endif
}

void ImportStorageTest::importsStartedAtOnceIntoANewFileAllSucceed_data() {
    QTest::addColumn<int>("imports");
    QTest::newRow("two at once") << 2;
    QTest::newRow("three at once") << 3;
}

void ImportStorageTest::importsStartedAtOnceIntoANewFileAllSucceed() {
    QFETCH(int, imports);
    // Whether the imports collide while creating the file depends on timing, so the race is
    // repeated, each round on a new file such as at-once-3-5.sqlite.
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        const QString database =
            Path(QStringLiteral("at-once-%1-%2.sqlite").arg(imports).arg(round));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < imports; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setWorkingDirectory(m_folder.path());
        }
        // Started in a loop of their own: waiting in the same loop would run the imports one after
        // another.
        for (const auto& process : processes) {
            QVERIFY(StartEwz(*process, ImportArguments(QStringLiteral("small"), database)));
        }
        for (const auto& process : processes) {
            QVERIFY(process->waitForFinished(120000));
            const QByteArray err = process->readAllStandardError();
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     err.constData());
        }
        // The imports bring the same passports, so the count stays 40 and does not become 80 or
        // 120.
        QCOMPARE(WorkCount(database), kSmallPassports);
    }
}

void ImportStorageTest::aHeldFileIsWaitedForAloud_data() {
    QTest::addColumn<QString>("name");
    // Statements separated by "; ", which the test splits and executes one at a time on the
    // holding connection.
    QTest::addColumn<QString>("hold");
    QTest::addColumn<bool>("releasedInTime");
    const QString exclusive = QStringLiteral("BEGIN EXCLUSIVE");
    // A reader in the middle of a transaction keeps the writer from committing.
    const QString reading = QStringLiteral("BEGIN; SELECT count(*) FROM works");
    QTest::newRow("held exclusively, then released")
        << QStringLiteral("exclusive") << exclusive << true;
    QTest::newRow("read from, then released") << QStringLiteral("reading") << reading << true;
    QTest::newRow("held exclusively past the limit")
        << QStringLiteral("too-long") << exclusive << false;
}

// Another program's connection holds the file for a while: the import says at once that it
// waits and goes on when the file is free, or gives up after its limit (lowered for the test),
// with the works it wrote whole.
void ImportStorageTest::aHeldFileIsWaitedForAloud() {
    QFETCH(QString, name);
    QFETCH(QString, hold);
    QFETCH(bool, releasedInTime);
    const QString database = Path(QStringLiteral("held-%1.sqlite").arg(name));
    // The hold that reads needs the works table, and the import that gives up is later expected to
    // leave exactly this one work.
    QCOMPARE(
        RunEwz(ImportArguments(QStringLiteral("small/0000.ewz.xml"), database), m_folder.path())
            .exitCode,
        0);
    QSqlDatabase holder =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(database);
    QVERIFY(holder.open());
    // A plain BEGIN takes no lock yet; the SELECT after it takes the shared one, which lasts until
    // the transaction ends even though the query object is destroyed here.
    for (const QString& statement : hold.split(QStringLiteral("; "))) {
        QSqlQuery query(holder);
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    // Setting an environment replaces the inherited one, so the limit is added to a copy of the
    // system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("EWZ_TEST_WAIT_LIMIT_SECONDS"),
                       releasedInTime ? QStringLiteral("120") : QStringLiteral("4"));
    process.setProcessEnvironment(environment);
    QVERIFY(StartEwz(process, ImportArguments(QStringLiteral("small"), database)));
    // The limit set above is quoted in the message, so this also shows that ewz took it over.
    // Compared as UTF-8 bytes, as read from the pipe.
    const QByteArray waiting =
        QStringLiteral(
            "ewz: база «%1» занята другой программой; жду, "
            "пока она её освободит (не дольше %2 с)…")
            .arg(database, releasedInTime ? QStringLiteral("120") : QStringLiteral("4"))
            .toUtf8();
    // The file is let go only once the import has said that it waits.
    QElapsedTimer held;
    held.start();
    QByteArray err;
    // Output is gathered across rounds since the message may arrive in pieces. An import that ends
    // without it, or stays silent for 60 seconds, leaves the loop and fails below.
    while (!err.contains(waiting) && process.state() != QProcess::NotRunning &&
           held.elapsed() < 60000) {
        process.waitForFinished(50);
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains(waiting), err.constData());
    if (releasedInTime) {
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
    }
    QVERIFY(process.waitForFinished(60000));
    // Ends the hold that outlasted the import. After a release in time no transaction is open, so
    // the statement fails and its result is ignored.
    QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    err += process.readAllStandardError();
    // Counted after the rest of the output is in, so a notice repeated later in the wait would
    // show.
    QCOMPARE(err.count(waiting), 1);
    // SQLite's own English wording must not reach the user. The messages contain the database
    // path, so file names here must avoid both words.
    QVERIFY2(!err.contains("locked") && !err.contains("database"), err.constData());
    if (releasedInTime) {
        QVERIFY2(process.exitCode() == 0, err.constData());
        QCOMPARE(WorkCount(database), kSmallPassports);
    } else {
        QCOMPARE(process.exitCode(), 2);
        const QByteArray gaveUp = QStringLiteral(
                                      "ewz: база «%1» занята другой программой дольше "
                                      "4 с; уже записанные работы целы; запустите "
                                      "импорт ещё раз\n")
                                      .arg(database)
                                      .toUtf8();
        QVERIFY2(err.contains(gaveUp), err.constData());
        // The work stored before the hold is still there, and none of the other 39 got in.
        QCOMPARE(WorkCount(database), 1);
    }
    // Files beside the database are tolerated when the import gave up, but not after one that
    // finished.
    QVERIFY2(LeftBeside(database).isEmpty() || !releasedInTime,
             qPrintable(LeftBeside(database).join(QStringLiteral(", "))));
}

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ImportStorageTest)
#include "import_storage_test.moc"
