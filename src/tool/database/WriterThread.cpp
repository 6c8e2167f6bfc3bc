/*
 * Moves imported files to a background thread that stores them, and collects the ones it is done
 * with. The calling thread queues files with Add and picks up the done ones with TakeFinished,
 * while Run swaps out the whole queue and feeds it to a WorkBatch. One mutex guards both lists and
 * the flags, and it is not held while the batch works. Finish has to come before the last
 * TakeFinished and before Failed is asked.
 */
#include "WriterThread.h"

#include <memory>

#include "SqliteJournal.h"
#include "WorkStore.h"

WriterThread::WriterThread(const DatabaseTarget& target, RunFiles* run)
    : m_target(target), m_run(run), m_thread([this] { Run(); }) {
    // Waits until Run has opened the database or stored its exception. On failure the thread is
    // joined here: the destructor does not run for an object whose constructor throws, and
    // destroying a joinable std::thread ends the program.
    std::unique_lock lock(m_mutex);
    m_roomFreed.wait(lock, [this] { return m_opened || m_openFailure; });
    if (m_openFailure) {
        lock.unlock();
        m_thread.join();
        std::rethrow_exception(m_openFailure);
    }
}

WriterThread::~WriterThread() {
    if (m_thread.joinable()) {
        Finish();
    }
}

void WriterThread::Add(Imported imported) {
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.size() >= kMaxQueued) {
            m_producerWaits = true;
            m_roomFreed.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
            m_producerWaits = false;
        }
        m_queue.push_back(std::move(imported));
        // The writer sleeps only on an empty queue; a wake-up is a trip through the kernel,
        // so it is made only then.
        wake = m_writerWaits;
        m_writerWaits = false;
    }
    if (wake) {
        m_queuedOrEnded.notify_one();
    }
}

std::vector<Imported> WriterThread::TakeFinished() {
    std::vector<Imported> finished;
    const std::lock_guard lock(m_mutex);
    finished.swap(m_finished);
    return finished;
}

void WriterThread::Finish() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so the writer cannot test its condition, miss the flag and then
        // sleep through the notification.
        m_ending = true;
    }
    m_queuedOrEnded.notify_one();
    m_thread.join();
}

bool WriterThread::Failed() const {
    const std::lock_guard lock(m_mutex);
    // m_failed is set after the last flush, so this stays false while the thread is still writing.
    return m_failed;
}

void WriterThread::Run() {
    std::unique_ptr<WorkStore> store;
    bool journal = false;
    try {
        store = std::make_unique<WorkStore>(m_target, QStringLiteral("ewz-import"), m_run);
        journal = UseRollbackJournal(store->Connection());
    } catch (const DatabaseError&) {
        store.reset();
        const std::lock_guard lock(m_mutex);
        m_openFailure = std::current_exception();
        m_roomFreed.notify_all();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_opened = true;
    }
    m_roomFreed.notify_all();
    {
        WorkBatch batch(*store, journal, [this](Imported& imported) {
            const std::lock_guard lock(m_mutex);
            m_finished.push_back(std::move(imported));
        });
        std::vector<Imported> taken;
        for (;;) {
            bool ending = false;
            bool wakeProducer = false;
            {
                std::unique_lock lock(m_mutex);
                const auto queued = [this] { return !m_queue.empty() || m_ending; };
                if (!queued()) {
                    m_writerWaits = true;
                    // When no file comes for a while, the works written so far are committed
                    // rather than kept waiting, with the database locked for other writers.
                    if (!m_queuedOrEnded.wait_for(lock, WorkBatch::kMaxWait, queued)) {
                        lock.unlock();
                        batch.Flush();
                        // An Add during the flush clears m_writerWaits, so it is set again. The
                        // wait tests the queue first and returns at once if a file came meanwhile.
                        lock.lock();
                        m_writerWaits = true;
                        m_queuedOrEnded.wait(lock, queued);
                    }
                }
                m_writerWaits = false;
                taken.swap(m_queue);
                // Files queued before Finish are still written: the thread ends only on a pass
                // that finds m_ending set and nothing taken.
                ending = m_ending && taken.empty();
                wakeProducer = m_producerWaits;
            }
            if (wakeProducer) {
                m_roomFreed.notify_one();
            }
            if (ending) {
                break;
            }
            for (Imported& imported : taken) {
                batch.Add(std::move(imported));
            }
            // The next swap makes this vector the producer's queue, so it must be empty.
            taken.clear();
        }
        // Flushed before the lock is taken: the batch's callback locks m_mutex, which is not
        // recursive.
        batch.Flush();
        const std::lock_guard lock(m_mutex);
        m_failed = batch.Failed();
    }
    RemoveJournal(store->Connection());
    store.reset();
}
