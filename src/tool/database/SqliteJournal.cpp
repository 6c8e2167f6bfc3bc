#include "SqliteJournal.h"

#include <chrono>
#include <thread>

#include "SqliteHandle.h"

namespace {

// Leaving the write-ahead log needs every other connection to the file gone, and another import
// leaving it at the same moment would wait for this one as this one waits for it: the writer
// tries for a while, then writes through the log and tries again as it ends.
constexpr auto kLeaveLogFor = std::chrono::seconds(5);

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

bool UseRollbackJournal(const QSqlDatabase& writer) {
    sqlite3* connection = SqliteHandle(writer);
    const auto deadline = std::chrono::steady_clock::now() + kLeaveLogFor;
    for (;;) {
        QByteArray mode;
        const int result = sqlite3_exec(
            connection, "PRAGMA journal_mode = TRUNCATE",
            [](void* found, int, char** values, char**) {
                *static_cast<QByteArray*>(found) = values[0] ? values[0] : "";
                return 0;
            },
            &mode, nullptr);
        if (result == SQLITE_OK && mode == "truncate") {
            return true;
        }
        if ((result & 0xff) != SQLITE_BUSY && result != SQLITE_OK) {
            throw DatabaseError{QString::fromUtf8(sqlite3_errmsg(connection))};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;  // still in the log; RemoveJournal tries again
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
