#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "PassportFiles.h"

// Runs work on every walked path on all cores and hands the results to consume on the calling
// thread, in the order of the walk. Paths go out in small batches, so that the threads meet at the
// lock once per batch rather than per file (on a busy machine every wait there costs a time
// slice); at most a fixed window of batches is in flight or waiting, so memory stays flat however
// many files there are.
template <typename Result>
class OrderedRun {
public:
    using Work = std::function<Result(const WalkedPath&)>;
    using Consume = std::function<void(const WalkedPath&, Result&)>;

    // windowPerThread: batches each thread may be ahead of consume. A wide window keeps the
    // threads busy when one of them is held up (on a busy machine, by the scheduler); results that
    // are large (pages) want a narrow one. maxThreads, when above 0, caps the threads, one per core
    // otherwise. threadEnded, when given, runs on each working thread as its last work: what work
    // keeps per thread is let go there, on its own thread (a thread_local destructor would run,
    // with MinGW-w64, after the thread's emulated TLS is gone).
    static void Run(PassportFiles& files, const Work& work, const Consume& consume,
                    int windowPerThread = kSmallResultsWindow, unsigned maxThreads = 0,
                    const std::function<void()>& threadEnded = {}) {
        OrderedRun run(files, work, windowPerThread, maxThreads, threadEnded);
        run.ConsumeAll(consume);
    }

    static constexpr int kSmallResultsWindow = 16;
    static constexpr int kLargeResultsWindow = 3;
    // Paths a worker takes at once.
    static constexpr std::size_t kBatch = 8;

private:
    struct Done {
        WalkedPath path;
        Result result;
    };
    using Batch = std::vector<Done>;

    OrderedRun(PassportFiles& files, const Work& work, int windowPerThread, unsigned maxThreads,
               const std::function<void()>& threadEnded)
        : m_files(files), m_work(work), m_threadEnded(threadEnded) {
        unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        if (maxThreads > 0) {
            threads = std::min(threads, maxThreads);
        }
        m_window = std::int64_t(threads) * std::max(1, windowPerThread);
        m_workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            m_workers.emplace_back([this] {
                WorkLoop();
                if (m_threadEnded) {
                    m_threadEnded();
                }
            });
        }
    }

    ~OrderedRun() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_roomFreed.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }

    OrderedRun(const OrderedRun&) = delete;
    OrderedRun& operator=(const OrderedRun&) = delete;

    void WorkLoop() {
        std::vector<WalkedPath> paths;
        for (;;) {
            std::int64_t index = 0;
            paths.clear();
            {
                std::unique_lock lock(m_mutex);
                ++m_waitingForRoom;
                while (!m_stopping && !m_walkEnded && m_taken - m_consumed >= m_window) {
                    m_roomFreed.wait(lock);
                    // Woken, whether room is left or another took it: the next may be woken.
                    m_wakeUnderWay = false;
                }
                --m_waitingForRoom;
                if (m_stopping || m_walkEnded) {
                    return;
                }
                while (paths.size() < kBatch) {
                    std::optional<WalkedPath> next = m_files.Next();
                    if (!next) {
                        m_walkEnded = true;
                        break;
                    }
                    paths.push_back(std::move(*next));
                }
                if (paths.empty()) {
                    m_resultReady.notify_one();
                    m_roomFreed.notify_all();
                    return;
                }
                index = m_taken++;
                if (m_walkEnded) {
                    m_roomFreed.notify_all();
                } else if (m_waitingForRoom > 0 && m_taken - m_consumed < m_window) {
                    // Room is left: the next worker is woken by this one, not by consume.
                    m_wakeUnderWay = true;
                    m_roomFreed.notify_one();
                }
            }
            Batch batch;
            batch.reserve(paths.size());
            for (WalkedPath& path : paths) {
                Result result = m_work(path);
                batch.push_back(Done{std::move(path), std::move(result)});
            }
            bool awaited = false;
            {
                std::lock_guard lock(m_mutex);
                m_done.emplace(index, std::move(batch));
                awaited = index == m_consumed;
            }
            if (awaited) {
                m_resultReady.notify_one();
            }
        }
    }

    void ConsumeAll(const Consume& consume) {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                m_resultReady.wait(lock, [this] {
                    return m_done.count(m_consumed) != 0 || (m_walkEnded && m_consumed == m_taken);
                });
                const auto found = m_done.find(m_consumed);
                if (found == m_done.end()) {
                    return;
                }
                batch = std::move(found->second);
                m_done.erase(found);
            }
            for (Done& done : batch) {
                consume(done.path, done.result);
            }
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                ++m_consumed;
                wake = m_waitingForRoom > 0 && !m_wakeUnderWay &&
                       m_window - (m_taken - m_consumed) >= WakeRoom();
                m_wakeUnderWay = m_wakeUnderWay || wake;
            }
            if (wake) {
                m_roomFreed.notify_one();
            }
        }
    }

    // Waking a sleeping thread costs the waker a trip through the kernel, on a virtual machine
    // a long one, and consume is the thread that everything waits for. So it wakes a worker only
    // once a third of the window is free, and each woken worker wakes the next while room is
    // left; when the workers are ahead, as they mostly are, consume wakes one per third of a
    // window instead of one per batch.
    std::int64_t WakeRoom() const { return std::max<std::int64_t>(1, m_window / 3); }

    PassportFiles& m_files;
    const Work& m_work;
    const std::function<void()>& m_threadEnded;
    std::int64_t m_window = 0;  // batches
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    std::condition_variable m_roomFreed;
    std::condition_variable m_resultReady;
    std::int64_t m_taken = 0;     // batches handed to workers
    std::int64_t m_consumed = 0;  // batches handed to consume
    int m_waitingForRoom = 0;
    bool m_wakeUnderWay = false;  // a worker was woken and has not taken its batch yet
    bool m_walkEnded = false;
    bool m_stopping = false;
    std::map<std::int64_t, Batch> m_done;
};
