#include "SqliteJournal.h"

#include "SqliteHandle.h"
#include "SqliteWaiting.h"

namespace {

qint64 OpenFileBytes(const QSqlDatabase& connection, int pointerOp) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 bytes = 0;
    if (sqlite3_file_control(SqliteHandle(connection), "main", pointerOp, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr ||
        file->pMethods->xFileSize(file, &bytes) != SQLITE_OK) {
        return 0;  // not open: no journal between transactions
    }
    return bytes;
}

}  // namespace

void UseRollbackJournal(const QSqlDatabase& writer, const QString& shown) {
    sqlite3* connection = SqliteHandle(writer);
    const int result = SqliteWaiting::Retry(shown, [connection] {
        return sqlite3_exec(connection, "PRAGMA journal_mode = TRUNCATE", nullptr, nullptr,
                            nullptr);
    });
    if (result != SQLITE_OK) {
        throw DatabaseError{QString::fromUtf8(sqlite3_errmsg(connection))};
    }
}

void RemoveJournal(const QSqlDatabase& writer) {
    sqlite3_exec(SqliteHandle(writer), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
}

qint64 DatabaseFileBytes(const QSqlDatabase& connection) {
    return OpenFileBytes(connection, SQLITE_FCNTL_FILE_POINTER);
}

qint64 JournalBytes(const QSqlDatabase& connection) {
    return OpenFileBytes(connection, SQLITE_FCNTL_JOURNAL_POINTER);
}
