#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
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
// it); a reading thread hands its item to a free one and waits for the verdict. The pool opens a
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

    // Saves the item in a transaction of its own (WorkStore::SaveOrNoteRefused), waiting out
    // locks held by other sessions within BusyWait's limit. Throws DatabaseError. Any thread.
    StoredItem Save(const ImportItem& item);

private:
    struct Job {
        const ImportItem* item = nullptr;
        StoredItem stored;
        std::optional<DatabaseError> failure;
        bool done = false;
        std::condition_variable finished;  // only its own caller waits for it
    };

    void Finish(Job& job);  // under m_mutex

    void GrowIfNeeded();  // under m_mutex
    void RunConnection(unsigned number);

    const DatabaseTarget& m_target;
    RunFiles* m_run;
    BusyWait m_busy;
    std::mutex m_mutex;
    std::condition_variable m_jobQueued;
    std::deque<Job*> m_queue;
    std::vector<std::thread> m_threads;
    unsigned m_cap;
    unsigned m_running = 0;  // threads with a connection or opening one
    unsigned m_open = 0;     // connections made and not lost
    unsigned m_idle = 0;
    bool m_opening = false;
    bool m_ending = false;
    std::optional<DatabaseError> m_unusable;  // no connection could be made at all
};
