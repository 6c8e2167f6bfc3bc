/*
 * Moves checkpoints off the writer's thread by counting commits. The commit hook raises m_commits
 * and wakes the thread, which runs a checkpoint and then raises m_copiedCommits to the count it
 * started from; BeforeTransaction compares the two once the log is long enough. The counters, the
 * log's length and the flags are shared under m_mutex.
 */
#include "LogCheckpointer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "SqliteHandle.h"

namespace {

qint64 PageBytes(const QSqlDatabase& database) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next()) {
        throw DatabaseError{query.lastError().text()};
    }
    return std::max<qint64>(512, query.value(0).toLongLong());
}

}  // namespace

LogCheckpointer::LogCheckpointer(const DatabaseTarget& target, const QSqlDatabase& writer,
                                 qint64 restartBytes)
    : m_target(target), m_writer(SqliteHandle(writer)) {
    // With pages of 4096 bytes the default 134217728 bytes make 32768 pages. At least one page, so
    // that an empty log never makes the writer wait.
    m_restartPages = std::max<qint64>(1, restartBytes / PageBytes(writer));
    Execute(writer, m_target, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    // In place of the automatic checkpoints' hook, which the pragma removed.
    sqlite3_wal_hook(m_writer, &LogCheckpointer::Committed, this);
    m_thread = std::thread([this] { Run(); });
}

LogCheckpointer::~LogCheckpointer() {
    // The hook goes first, so that no later commit calls into an object being destroyed.
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

int LogCheckpointer::Committed(void* checkpointer, sqlite3*, const char*, int logPages) {
    auto& self = *static_cast<LogCheckpointer*>(checkpointer);
    {
        const std::lock_guard lock(self.m_mutex);
        ++self.m_commits;
        self.m_logPages = logPages;
    }
    self.m_wake.notify_one();
    return SQLITE_OK;
}

void LogCheckpointer::BeforeTransaction() {
    std::unique_lock lock(m_mutex);
    if (m_logPages < m_restartPages) {
        return;
    }
    // Commits come from the waiting writer itself, so m_commits stands still here. A failed thread
    // will copy nothing more, hence the way out through m_failed.
    m_copied.wait(lock, [this] { return m_failed || m_copiedCommits == m_commits; });
}

void LogCheckpointer::Run() {
    const QString name = QStringLiteral("ewz-checkpoint");
    try {
        const QSqlDatabase database = OpenDatabase(m_target, name);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_copiedCommits != m_commits; });
            if (m_stopping) {
                break;
            }
            // Taken before unlocking: if commit 6 arrives while the copy for 5 runs,
            // m_copiedCommits becomes 5 and the next wait ends at once.
            const int commits = m_commits;
            lock.unlock();
            // PASSIVE copies what it can without waiting for the writer or any reader.
            Execute(database, m_target, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            lock.lock();
            m_copiedCommits = commits;
            m_copied.notify_all();
        }
    } catch (const DatabaseError&) {
        // The writer goes on without waiting; its connection copies the log as it closes.
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        m_copied.notify_all();
    }
    CloseDatabase(name);
}
