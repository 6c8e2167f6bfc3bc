#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "ImportItem.h"
#include "StorePool.h"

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

// Writes the files of SQLite's one writer several to a transaction, so that the pages of the
// indexes they touch are written once for many works instead of once for each: the indexes that
// lead with the work key are touched all over by any few hundred works, so each commit writes
// them whole, and fewer, larger batches write them fewer times. A batch is committed once its
// rows reach kMaxRowBytes, once the journal holds a kFileShare-th of the file (so that the file
// and its journal together stay near the size of the file alone), or kMaxWait after it was
// opened, whichever comes first; its files are handed on, in their order, only after the
// commit: none is told stored before it is. A batch that the database refuses is rolled back
// and its files saved again one by one, each in a transaction of its own: a passport refused
// for what it holds fails alone, any other failure stops the writing.
class WorkBatch {
public:
    using Done = std::function<void(Imported&)>;

    // boundedByJournal: the store writes through SQLite's rollback journal, which the batches keep
    // small (a write-ahead log is checkpointed by SQLite and needs no bound of ours).
    WorkBatch(WorkStore& store, bool boundedByJournal, Done done);

    void Add(Imported imported);
    // Commits the open batch and hands its files on.
    void Flush();
    bool Failed() const { return m_failed; }

    // A batch is committed this long after it was opened, at its next file.
    static constexpr std::chrono::milliseconds kMaxWait{500};

private:
    void SaveOneByOne();

    // The rows a batch holds until its commit: the import's memory.
    static constexpr qint64 kMaxRowBytes = 24 << 20;
    // The journal, the originals of the pages that the batch changed, may take this share of the
    // file, but at least kMinJournalBytes: a batch's first works alone change the root pages.
    static constexpr qint64 kFileShare = 4;
    static constexpr qint64 kMinJournalBytes = 1 << 20;

    WorkStore& m_store;
    bool m_boundedByJournal;
    Done m_done;
    std::vector<Imported> m_pending;
    QElapsedTimer m_opened;
    qint64 m_rowBytes = 0;  // of the works written in the open transaction
    qint64 m_journalAllowed = 0;
    bool m_open = false;    // a transaction holds the pending files
    bool m_broken = false;  // the database refused one of them: the transaction is lost
    bool m_failed = false;  // the database refused a file of its own: nothing more is written
};
