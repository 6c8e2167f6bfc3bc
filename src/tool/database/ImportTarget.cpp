/*
 * Decides whether an import may write to its target by looking at it first. A PostgreSQL target is
 * opened and its contents checked; an SQLite path is probed first, and a connection is opened only
 * if the probe finds an SQLite file.
 */
#include "ImportTarget.h"

#include <QFileInfo>

#include "DatabaseContents.h"
#include "DatabaseMessages.h"
#include "SqliteFiles.h"

namespace {

void CheckContents(const DatabaseTarget& target, QSqlDatabase database, const QString& name) {
    try {
        RequireOurs(ReadContents(database, target), target, true);
    } catch (const DatabaseError&) {
        // The handle is this function's own copy and is emptied before the connection is closed by
        // name, on the failing path as on the normal one; Qt expects no live handles when a
        // connection is removed.
        database = QSqlDatabase();
        CloseDatabase(name);
        throw;
    }
    database = QSqlDatabase();
    CloseDatabase(name);
}

}  // namespace

void CheckImportTarget(const DatabaseTarget& target) {
    const QString name = QStringLiteral("ewz-target-check");
    if (target.IsPostgreSQL()) {
        CheckContents(target, OpenDatabase(target, name), name);
        return;
    }
    switch (ProbeSqliteFile(target.file)) {
        // Nothing is stored yet, so there are no contents to check.
        case SqliteFileKind::Missing:
        case SqliteFileKind::Empty:
            return;
        case SqliteFileKind::NoFolder:
            throw NoFolder(target, QFileInfo(target.file).path());
        case SqliteFileKind::Folder:
            throw TargetIsFolder(target);
        case SqliteFileKind::NotSqlite:
            throw NotSqliteFile(target);
        case SqliteFileKind::Sqlite:
            break;
    }
    // Read as an unchanging file when nobody writes it: another program's file in the log's mode
    // then gets no log files beside it.
    CheckContents(target, OpenSqliteReadOnly(target, name, SqliteReading::UnchangingWhenIdle),
                  name);
}
