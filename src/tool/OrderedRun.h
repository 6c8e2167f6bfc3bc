#pragma once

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
// thread, in the order of the walk. At most a fixed window of paths is in flight or waiting to be
// consumed, so memory stays flat however many files there are.
template <typename Result>
class OrderedRun {
public:
    using Work = std::function<Result(const WalkedPath&)>;
    using Consume = std::function<void(const WalkedPath&, Result&)>;

    static void Run(PassportFiles& files, const Work& work, const Consume& consume) {
        OrderedRun run(files, work);
        run.ConsumeAll(consume);
    }

private:
    struct Done {
        WalkedPath path;
        Result result;
    };

    OrderedRun(PassportFiles& files, const Work& work) : m_files(files), m_work(work) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        m_window = std::int64_t(cores) * 4;
        m_workers.reserve(cores);
        for (unsigned i = 0; i < cores; ++i) {
            m_workers.emplace_back([this] { WorkLoop(); });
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
        for (;;) {
            std::int64_t index = 0;
            WalkedPath path;
            {
                std::unique_lock lock(m_mutex);
                m_roomFreed.wait(lock, [this] {
                    return m_stopping || m_walkEnded || m_taken - m_consumed < m_window;
                });
                if (m_stopping || m_walkEnded) {
                    return;
                }
                std::optional<WalkedPath> next = m_files.Next();
                if (!next) {
                    m_walkEnded = true;
                    m_resultReady.notify_all();
                    m_roomFreed.notify_all();
                    return;
                }
                index = m_taken++;
                path = std::move(*next);
            }
            Result result = m_work(path);
            {
                std::lock_guard lock(m_mutex);
                m_done.emplace(index, Done{std::move(path), std::move(result)});
            }
            m_resultReady.notify_all();
        }
    }

    void ConsumeAll(const Consume& consume) {
        for (;;) {
            std::optional<Done> done;
            {
                std::unique_lock lock(m_mutex);
                m_resultReady.wait(lock, [this] {
                    return m_done.count(m_consumed) != 0 || (m_walkEnded && m_consumed == m_taken);
                });
                const auto found = m_done.find(m_consumed);
                if (found == m_done.end()) {
                    return;
                }
                done.emplace(std::move(found->second));
                m_done.erase(found);
            }
            consume(done->path, done->result);
            {
                std::lock_guard lock(m_mutex);
                ++m_consumed;
            }
            m_roomFreed.notify_all();
        }
    }

    PassportFiles& m_files;
    const Work& m_work;
    std::int64_t m_window = 0;
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    std::condition_variable m_roomFreed;
    std::condition_variable m_resultReady;
    std::int64_t m_taken = 0;     // paths handed to workers
    std::int64_t m_consumed = 0;  // results handed to consume
    bool m_walkEnded = false;
    bool m_stopping = false;
    std::map<std::int64_t, Done> m_done;
};
