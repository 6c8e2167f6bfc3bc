#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "DatabaseTarget.h"
#include "WorkBatch.h"

class RunFiles;

// SQLite's one writer on a thread of its own: the calling thread keeps the order of the walk,
// reports and frees the files, while this one only writes them, several to a transaction, and
// hands them back once committed. Without it the writer would stop for all of that, and it is
// the writer that the whole import waits for.
class WriterThread {
public:
    // Opens the database on the new thread. Throws DatabaseError.
    WriterThread(const DatabaseTarget& target, RunFiles* run);
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Waits while many files are on their way already.
    void Add(Imported imported);
    // The files handed on since the last call, committed or not stored, in their order.
    std::vector<Imported> TakeFinished();
    // Writes what is left and ends the thread; TakeFinished then gives the last files.
    void Finish();
    // The database refused a file: nothing after it was written.
    bool Failed() const;

private:
    void Run();

    static constexpr std::size_t kMaxQueued = 128;

    const DatabaseTarget& m_target;
    RunFiles* m_run;
    mutable std::mutex m_mutex;
    std::condition_variable m_queuedOrEnded;
    std::condition_variable m_roomFreed;
    std::vector<Imported> m_queue;
    std::vector<Imported> m_finished;
    bool m_writerWaits = false;
    bool m_producerWaits = false;
    bool m_ending = false;
    bool m_opened = false;
    bool m_failed = false;
    std::exception_ptr m_openFailure;
    std::thread m_thread;
};
