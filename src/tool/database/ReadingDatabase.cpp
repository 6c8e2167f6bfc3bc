#include "ReadingDatabase.h"

#include <QFileInfo>

#include "DatabaseContents.h"
#include "DatabaseMessages.h"
#include "SqliteFiles.h"

namespace {

QSqlDatabase OpenSqlite(const DatabaseTarget& target, const QString& connectionName) {
    switch (ProbeSqliteFile(target.file)) {
        case SqliteFileKind::Missing:
        case SqliteFileKind::NoFolder:
            throw NoDatabaseFile(target);
        case SqliteFileKind::Folder:
            throw TargetIsFolder(target);
        case SqliteFileKind::Empty:
            throw NoTables(target);
        case SqliteFileKind::NotSqlite:
            throw NotSqliteFile(target);
        case SqliteFileKind::Sqlite:
            break;
    }
    // Where nobody may write (a CD, a write-protected stick, a read-only share) a file in the
    // log's mode opens only as an unchanging one. Elsewhere it is read as one that an import may
    // change meanwhile, which for such a file leaves the log's two files beside it.
    const bool folderWritable = QFileInfo(QFileInfo(target.file).absolutePath()).isWritable();
    return OpenSqliteReadOnly(
        target, connectionName,
        folderWritable ? SqliteReading::Shared : SqliteReading::UnchangingWhenIdle);
}

}  // namespace

QSqlDatabase OpenForReading(const DatabaseTarget& target, const QString& connectionName) {
    QSqlDatabase database = target.IsPostgreSQL() ? OpenDatabase(target, connectionName)
                                                  : OpenSqlite(target, connectionName);
    try {
        RequireOurs(ReadContents(database, target), target, false);
    } catch (const DatabaseError&) {
        database = QSqlDatabase();
        CloseDatabase(connectionName);
        throw;
    }
    return database;
}
