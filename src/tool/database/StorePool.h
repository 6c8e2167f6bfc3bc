#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "BusyWait.h"
#include "DatabaseTarget.h"
#include "ImportItem.h"

class RunFiles;

// The PostgreSQL connections of one import, shared by its reading threads. Each connection is a
// WorkStore on a thread of its own (a Qt connection may be used only by the thread that opened
// it); a reading thread hands its item over and reads on, and the files' turns in the walk's
// order wait for their verdicts, as SQLite's writer thread does. The pool opens a
// connection whenever all are busy, up to its cap, and takes what the server or the role allows:
// a connection refused for want of slots lowers the cap to those open. The first is waited for
// briefly when no slot is free.
class StorePool {
public:
    // run is what each connection's store is told of the import's files (WorkStore).
    StorePool(const DatabaseTarget& target, unsigned maxConnections, RunFiles* run);
    ~StorePool();
    StorePool(const StorePool&) = delete;
    StorePool& operator=(const StorePool&) = delete;

    // A submitted item on its way: the pool holds it until its verdict is given back.
    struct Job {
        ImportItem item;
        StoredItem stored;
        std::optional<DatabaseError> failure;
        bool done = false;
        std::condition_variable finished;  // only its own caller waits for it
    };
    using Pending = std::shared_ptr<Job>;

    // Hands the item to a connection, which saves it in a transaction of its own
    // (WorkStore::SaveOrNoteRefused), waiting out locks held by other sessions within BusyWait's
    // limit; the caller goes on, reading the next file meanwhile. Any thread.
    Pending Submit(ImportItem item);
    // Waits for the verdict and gives the item back (without its rows). Throws DatabaseError.
    StoredItem Wait(const Pending& pending, ImportItem& item);

private:
    void Finish(Job& job);  // under m_mutex

    void GrowIfNeeded();  // under m_mutex
    void RunConnection(unsigned number);

    const DatabaseTarget& m_target;
    RunFiles* m_run;
    BusyWait m_busy;
    std::mutex m_mutex;
    std::condition_variable m_jobQueued;
    std::deque<Pending> m_queue;
    std::vector<std::thread> m_threads;
    unsigned m_cap;
    unsigned m_running = 0;  // threads with a connection or opening one
    unsigned m_open = 0;     // connections made and not lost
    unsigned m_idle = 0;
    bool m_opening = false;
    bool m_ending = false;
    bool m_connected = false;                 // a connection has been made
    std::optional<DatabaseError> m_unusable;  // no connection could be made at all
};
