#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "ImportItem.h"
#include "StorePool.h"

class LogCheckpointer;
class WorkStore;

// A walked file on its way through the import, and what became of it.
struct Imported {
    ImportItem item;
    StoredItem stored;
    QString failure;  // the database's message when it stopped taking works
    QString refused;  // its message when it refused this passport alone
    bool saved = false;
    bool known = false;  // the stored file's very bytes, taken as stored without reading them
    // PostgreSQL: handed to a connection, its verdict yet to come (StorePool).
    StorePool::Pending pending;
};

// Writes the files of one writer several to a transaction, so that the pages of the tables and
// indexes they touch go into SQLite's log once for many works instead of once for each: the
// indexes that lead with the work key are touched all over by any few hundred works, so each
// commit writes them whole, and fewer, larger batches write them fewer times. A batch
// is committed after kMaxItems files or kMaxWait, whichever comes first, and its files are
// handed on, in their order, only after the commit: none is told stored before it is. A batch that
// the database refuses is rolled back and its files saved again one by one, each in a transaction
// of its own: a passport refused for what it holds fails alone, any other failure stops the
// writing.
class WorkBatch {
public:
    using Done = std::function<void(Imported&)>;

    // The checkpointer, when given, is told of each transaction before it begins.
    WorkBatch(WorkStore& store, LogCheckpointer* checkpointer, Done done);

    void Add(Imported imported);
    // Commits the open batch and hands its files on.
    void Flush();
    bool Failed() const { return m_failed; }

    // A batch is committed this long after it was opened, at its next file.
    static constexpr std::chrono::milliseconds kMaxWait{500};

private:
    void SaveOneByOne();

    static constexpr std::size_t kMaxItems = 512;

    WorkStore& m_store;
    LogCheckpointer* m_checkpointer;
    Done m_done;
    std::vector<Imported> m_pending;
    QElapsedTimer m_opened;
    bool m_open = false;    // a transaction holds the pending files
    bool m_broken = false;  // the database refused one of them: the transaction is lost
    bool m_failed = false;  // the database refused a file of its own: nothing more is written
};
