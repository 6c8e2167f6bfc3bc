/*
 * Tells what a path holds before SQLite touches it, and opens an existing file for reading only.
 * The probe goes from the cheapest question to the dearest and reads the header last. The opening
 * chooses between a plain read-only connection and an immutable one, depending on the same header
 * and on whether a log lies beside the file.
 */
#include "SqliteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "DatabaseMessages.h"
#include "SqliteHandle.h"
#include "SqliteWaiting.h"

namespace {

// SQLite's header: its magic string, and at offset 18 the write version (2: write-ahead log).
constexpr char kMagic[] = "SQLite format 3";
constexpr qsizetype kHeaderSize = 100;
constexpr qsizetype kWriteVersionOffset = 18;

// Returns fewer bytes for a shorter file and none when it can't be opened, so callers check the
// size before they index.
QByteArray Header(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(kHeaderSize);
}

bool IsWalModeWithoutLog(const QString& path) {
    const QByteArray header = Header(path);
    return header.size() > kWriteVersionOffset && header[kWriteVersionOffset] == 2 &&
           !QFileInfo::exists(path + QStringLiteral("-wal"));
}

}  // namespace

SqliteFileKind ProbeSqliteFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return SqliteFileKind::Folder;
    }
    // exists() follows links, so a link to nothing needs the second test: it ends as NotSqlite
    // below, not as Missing.
    if (!info.exists() && !info.isSymLink()) {
        return info.absoluteDir().exists() ? SqliteFileKind::Missing : SqliteFileKind::NoFolder;
    }
    if (!info.isFile()) {
        return SqliteFileKind::NotSqlite;
    }
    if (info.size() == 0) {
        return SqliteFileKind::Empty;
    }
    const QByteArray header = Header(path);
    // sizeof counts 16 bytes, the 15 characters and the closing zero, which is part of SQLite's
    // magic string too.
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray(kMagic, sizeof kMagic))) {
        return SqliteFileKind::NotSqlite;
    }
    return SqliteFileKind::Sqlite;
}

QSqlDatabase OpenSqliteReadOnly(const DatabaseTarget& target, const QString& connectionName,
                                SqliteReading reading) {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!database.isValid()) {
        throw NoDriver(target);
    }
    QString options = QStringLiteral("QSQLITE_OPEN_READONLY");
    if (reading == SqliteReading::UnchangingWhenIdle && IsWalModeWithoutLog(target.file)) {
        QUrl uri = QUrl::fromLocalFile(QFileInfo(target.file).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
        // Full encoding keeps a "?" or "#" in the path from being read as the start of the query
        // or fragment.
        database.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    } else {
        database.setDatabaseName(target.file);
    }
    database.setConnectOptions(options);
    if (!database.open()) {
        throw OpenError(target, database.lastError());
    }
    // A file that another program holds is waited for aloud, as the import's own connections do.
    SqliteWaiting::Install(SqliteHandle(database), target.shown);
    return database;
}
