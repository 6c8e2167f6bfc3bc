/*
 * Saves items over several connections, each owned by one thread with its own WorkStore. Submit
 * queues a job and Wait blocks until that job is done, then returns its result or throws its
 * failure. Connections open one at a time and only while more jobs wait than threads are idle, up
 * to a cap that shrinks when the server has no slot left. The queue, the counters and the done
 * flags are shared under m_mutex, which is released while an item is saved.
 */
#include "StorePool.h"

#include <QElapsedTimer>
#include <chrono>
#include <memory>

#include "DatabaseMessages.h"
#include "WorkStore.h"

StorePool::StorePool(const DatabaseTarget& target, unsigned maxConnections, RunFiles* run)
    : m_target(target), m_run(run), m_busy(target), m_cap(std::max(maxConnections, 1U)) {}

// Jobs still queued are worked off first, since a connected thread leaves only once the queue is
// empty. With m_ending set no thread is added, so m_threads can be walked without the lock.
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

StorePool::Pending StorePool::Submit(ImportItem item) {
    auto job = std::make_shared<Job>();
    job->item = std::move(item);
    std::unique_lock lock(m_mutex);
    if (m_unusable) {
        job->failure = m_unusable;
        job->done = true;
        return job;
    }
    m_queue.push_back(job);
    GrowIfNeeded();
    m_jobQueued.notify_one();
    return job;
}

// The item goes back to the caller even when the job failed. Result and item are moved out, so a
// job is waited for once.
StoredItem StorePool::Wait(const Pending& pending, ImportItem& item) {
    std::unique_lock lock(m_mutex);
    pending->finished.wait(lock, [&] { return pending->done; });
    item = std::move(pending->item);
    if (pending->failure) {
        throw *pending->failure;
    }
    return std::move(pending->stored);
}

// The caller holds m_mutex, under which Wait reads the flag.
void StorePool::Finish(Job& job) {
    job.done = true;
    job.finished.notify_one();
}

void StorePool::GrowIfNeeded() {
    // With 3 jobs queued and 1 thread idle, one connection is opened; once connected, it asks
    // again here.
    if (m_opening || m_ending || m_queue.size() <= m_idle || m_running >= m_cap) {
        return;
    }
    m_opening = true;
    ++m_running;
    // Ended threads stay in m_threads, so a number, and the connection name made from it, isn't
    // reused.
    m_threads.emplace_back([this, number = unsigned(m_threads.size())] { RunConnection(number); });
}

void StorePool::RunConnection(unsigned number) {
    const QString name = QStringLiteral("ewz-import-%1").arg(number);
    std::unique_ptr<WorkStore> store;
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        try {
            store = std::make_unique<WorkStore>(m_target, name, m_run);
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
                // The lock is let go for the pause, but m_opening stays true, so no second thread
                // tries meanwhile.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                continue;
            }
            // Not even one connection: every item waiting, and every later one, fails with it.
            m_opening = false;
            --m_running;
            // A server that let the import in and now lets no connection in has gone away
            // during it.
            m_unusable = m_connected ? LostDuringImport(m_target) : error;
            for (const Pending& job : m_queue) {
                job->failure = m_unusable;
                Finish(*job);
            }
            m_queue.clear();
            return;
        }
    }
    std::unique_lock lock(m_mutex);
    m_opening = false;
    m_connected = true;
    ++m_open;
    ++m_idle;
    GrowIfNeeded();
    for (;;) {
        m_jobQueued.wait(lock, [&] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty()) {
            break;  // ending
        }
        const Pending job = m_queue.front();
        m_queue.pop_front();
        // Counted as busy before the check, so that the remaining jobs are measured against the
        // threads still free.
        --m_idle;
        GrowIfNeeded();
        lock.unlock();
        bool lost = false;
        try {
            job->stored =
                RetryWhileBusy(m_busy, [&] { return store->SaveOrNoteRefused(job->item); });
        } catch (const DatabaseError& error) {
            job->failure = error;
            lost = error.cause == DatabaseError::Cause::ConnectionLost;
        }
        // Only the verdict travels on: the passport's rows are freed here.
        job->item.rows = {};
        lock.lock();
        Finish(*job);
        if (lost) {
            // This connection is gone; a new one is tried when the queue needs it.
            lock.unlock();
            // Closed before m_open drops and a replacement may start, and outside the lock, so
            // that closing holds up nobody.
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
