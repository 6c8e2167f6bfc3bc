#include "StorePool.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <chrono>
#include <memory>

#include "DatabaseMessages.h"
#include "WorkStore.h"

namespace {

// Makes every transaction committed before it durable: a synchronous commit waits until the log
// is on disk up to its own record, and the log holds the commits of all sessions in order. A
// transaction that wrote nothing to the log would not wait (a transaction number alone is not
// enough), so this one writes a message of no meaning into it, which any role may.
std::optional<DatabaseError> MakeDurable(const DatabaseTarget& target,
                                         const QSqlDatabase& database) {
    for (const char* statement :
         {"BEGIN", "SET LOCAL synchronous_commit = on",
          "SELECT pg_logical_emit_message(true, 'ewz', 'durable')", "COMMIT"}) {
        QSqlQuery query(database);
        if (!query.exec(QLatin1String(statement))) {
            const DatabaseError error = StatementError(target, query.lastError());
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace

StorePool::StorePool(const DatabaseTarget& target, unsigned maxConnections)
    : m_target(target), m_busy(target), m_cap(std::max(maxConnections, 1U)) {}

StorePool::~StorePool() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_jobQueued.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

StoredItem StorePool::Save(const ImportItem& item) {
    Job job;
    job.item = &item;
    std::unique_lock lock(m_mutex);
    if (m_unusable) {
        throw *m_unusable;
    }
    m_queue.push_back(&job);
    GrowIfNeeded();
    m_jobQueued.notify_one();
    job.finished.wait(lock, [&] { return job.done; });
    if (job.failure) {
        throw *job.failure;
    }
    return job.stored;
}

void StorePool::Finish(Job& job) {
    job.done = true;
    job.finished.notify_one();
}

bool StorePool::Flush(const QSqlDatabase& database, std::unique_lock<std::mutex>& lock) {
    m_flushing = true;
    std::optional<DatabaseError> failure;
    while (!m_unflushed.empty() && !failure) {
        std::vector<Job*> committed;
        committed.swap(m_unflushed);
        lock.unlock();
        failure = MakeDurable(m_target, database);
        lock.lock();
        for (Job* job : committed) {
            job->failure = failure;
            Finish(*job);
        }
    }
    // Works committed while the last attempt failed are not known to be on disk either.
    for (Job* job : m_unflushed) {
        job->failure = failure;
        Finish(*job);
    }
    m_unflushed.clear();
    m_flushing = false;
    return failure && failure->cause == DatabaseError::Cause::ConnectionLost;
}

void StorePool::GrowIfNeeded() {
    if (m_opening || m_ending || m_queue.size() <= m_idle || m_running >= m_cap) {
        return;
    }
    m_opening = true;
    ++m_running;
    m_threads.emplace_back([this, number = unsigned(m_threads.size())] { RunConnection(number); });
}

void StorePool::RunConnection(unsigned number) {
    const QString name = QStringLiteral("ewz-import-%1").arg(number);
    std::unique_ptr<WorkStore> store;
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        try {
            store = std::make_unique<WorkStore>(m_target, name);
            // Each work's commit need not wait for the disk by itself: its verdict is handed
            // back only after a synchronous commit that covers it and the others of that moment
            // (Flush), one wait on the disk for many works.
            QSqlQuery(store->Connection()).exec(QStringLiteral("SET synchronous_commit = off"));
            break;
        } catch (const DatabaseError& error) {
            std::unique_lock lock(m_mutex);
            const bool noSlot = error.cause == DatabaseError::Cause::TooManyConnections;
            if (noSlot && m_open > 0) {
                // The others carry the import; no more are tried.
                m_cap = m_open;
                m_opening = false;
                --m_running;
                return;
            }
            if (noSlot && waiting.elapsed() < BusyWait::kSlotWaitSeconds * 1000 && !m_ending) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                continue;
            }
            // Not even one connection: every item waiting, and every later one, fails with it.
            m_opening = false;
            --m_running;
            m_unusable = error;
            for (Job* job : m_queue) {
                job->failure = error;
                Finish(*job);
            }
            m_queue.clear();
            return;
        }
    }
    std::unique_lock lock(m_mutex);
    m_opening = false;
    ++m_open;
    ++m_idle;
    GrowIfNeeded();
    for (;;) {
        m_jobQueued.wait(lock, [&] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty()) {
            break;  // ending
        }
        Job* job = m_queue.front();
        m_queue.pop_front();
        --m_idle;
        GrowIfNeeded();
        lock.unlock();
        bool lost = false;
        try {
            job->stored = RetryWhileBusy(m_busy, [&] { return store->Save(*job->item); });
        } catch (const DatabaseError& error) {
            job->failure = error;
            lost = error.cause == DatabaseError::Cause::ConnectionLost;
        }
        lock.lock();
        if (job->failure) {
            Finish(*job);
        } else {
            m_unflushed.push_back(job);
        }
        if (!lost && !m_flushing) {
            lost = Flush(store->Connection(), lock);
        }
        if (lost) {
            // This connection is gone; a new one is tried when the queue needs it.
            lock.unlock();
            store.reset();
            lock.lock();
            --m_open;
            --m_running;
            GrowIfNeeded();
            return;
        }
        ++m_idle;
    }
    --m_running;
}
