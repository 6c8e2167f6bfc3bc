#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "DatabaseTarget.h"
#include "LogCheckpointer.h"

// The import's writer leaves the copying of SQLite's log into the database file to a checkpointer
// on another thread: the log must still restart instead of growing with the import, and a reader
// holding an old snapshot, which keeps pages from being copied, must not stop the writer.
class LogCheckpointerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logRestartsInsteadOfGrowing_data();
    void logRestartsInsteadOfGrowing();
};

namespace {

constexpr int kTransactions = 40;
constexpr int kRowsPerTransaction = 4;
constexpr qint64 kBlobBytes = 64 << 10;
constexpr qint64 kRestartBytes = 1 << 20;

void Exec(QSqlDatabase& database, const QString& statement) {
    QSqlQuery query(database);
    QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
}

QByteArray RandomBytes() {
    QByteArray bytes(kBlobBytes, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / qsizetype(sizeof(quint32)));
    return bytes;
}

}  // namespace

void LogCheckpointerTest::logRestartsInsteadOfGrowing_data() {
    QTest::addColumn<bool>("readerHoldsSnapshot");
    QTest::newRow("no reader") << false;
    QTest::newRow("a reader holds an old snapshot") << true;
}

void LogCheckpointerTest::logRestartsInsteadOfGrowing() {
    QFETCH(bool, readerHoldsSnapshot);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("festival.sqlite"));
    const DatabaseTarget target = ParseDatabaseTarget(file);
    {
        QSqlDatabase writer = OpenDatabase(target, QStringLiteral("writer"));
        Exec(writer, QStringLiteral("CREATE TABLE pictures (bytes BLOB NOT NULL)"));
        QSqlDatabase reader = OpenDatabase(target, QStringLiteral("reader"));
        if (readerHoldsSnapshot) {
            Exec(reader, QStringLiteral("BEGIN"));
            Exec(reader, QStringLiteral("SELECT count(*) FROM pictures"));
        }
        qint64 largestLog = 0;
        {
            LogCheckpointer checkpointer(target, writer, kRestartBytes);
            QSqlQuery insert(writer);
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO pictures (bytes) VALUES (?)")));
            for (int i = 0; i < kTransactions; ++i) {
                checkpointer.BeforeTransaction();
                Exec(writer, QStringLiteral("BEGIN IMMEDIATE"));
                for (int row = 0; row < kRowsPerTransaction; ++row) {
                    insert.bindValue(0, RandomBytes());
                    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
                }
                Exec(writer, QStringLiteral("COMMIT"));
                largestLog = std::max(largestLog, QFileInfo(file + QStringLiteral("-wal")).size());
            }
        }
        const qint64 written = kTransactions * kRowsPerTransaction * kBlobBytes;
        if (readerHoldsSnapshot) {
            // Nothing could be copied past the reader's snapshot: the log holds everything.
            QVERIFY(largestLog >= written);
            Exec(reader, QStringLiteral("COMMIT"));
        } else {
            // The limit and the transaction that crossed it, against 40 transactions without
            // restarts.
            QVERIFY2(largestLog < 4 * kRestartBytes, qPrintable(QString::number(largestLog)));
        }
        QSqlQuery count(reader);
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM pictures")) && count.next());
        QCOMPARE(count.value(0).toInt(), kTransactions * kRowsPerTransaction);
    }
    CloseDatabase(QStringLiteral("reader"));
    CloseDatabase(QStringLiteral("writer"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
}

QTEST_GUILESS_MAIN(LogCheckpointerTest)
#include "log_checkpointer_test.moc"
