#pragma once

#include <QSqlDatabase>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DatabaseTarget.h"

struct sqlite3;

// Copies the pages that a writer's commits add to SQLite's write-ahead log into the database
// file, on a thread and a connection of its own, so that the writer does not stop for it (the
// copy and its sync to the disk take about as long as writing the works). The log restarts from
// its beginning only when a transaction begins with every page copied; once the writer's commits
// have taken it past restartBytes, the writer waits before its next transaction for the copy of
// the last one, so that the log stays near that size instead of growing to the size of the
// import. A reader holding an old snapshot may keep pages from being copied: the writer then goes
// on, as SQLite itself would.
class LogCheckpointer {
public:
    static constexpr qint64 kRestartBytes = 128 << 20;

    // Takes the copying over from the writer's connection, on the writer's thread: the writer's
    // commits no longer copy, they wake this one. Throws DatabaseError.
    LogCheckpointer(const DatabaseTarget& target, const QSqlDatabase& writer,
                    qint64 restartBytes = kRestartBytes);
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    // Before each transaction of the writer.
    void BeforeTransaction();

private:
    static int Committed(void* checkpointer, sqlite3* writer, const char* database, int logPages);
    void Run();

    const DatabaseTarget& m_target;
    sqlite3* m_writer;
    qint64 m_restartPages = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_copied;
    int m_commits = 0;
    int m_copiedCommits = 0;  // the commits whose pages a checkpoint has tried to copy
    qint64 m_logPages = 0;    // in the log after the writer's last commit
    bool m_stopping = false;
    bool m_failed = false;  // checkpoints failed: the writer's connection copies as it closes
    std::thread m_thread;
};
