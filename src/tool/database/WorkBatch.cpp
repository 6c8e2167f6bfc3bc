/*
 * Collects walked files into one open transaction and reports each through a callback once its
 * fate is settled. Add writes and decides when the batch is full; Flush commits, or rolls back and
 * saves file by file, and then makes the callbacks in order. The caller must call Flush after the
 * last file, since nothing else ends a batch that has reached no limit.
 */
#include "WorkBatch.h"

#include <algorithm>

#include "DatabaseTarget.h"
#include "SqliteJournal.h"
#include "WorkStore.h"

namespace {

qint64 RowsBytes(const WorkRows& rows) {
    qint64 bytes = 0;
    const auto add = [&bytes](const SqlRow& row) {
        for (const SqlValue& value : row) {
            bytes += value.bytes.size();
        }
    };
    add(rows.work);
    std::for_each(rows.sections.begin(), rows.sections.end(), add);
    std::for_each(rows.people.begin(), rows.people.end(), add);
    return bytes;
}

}  // namespace

WorkBatch::WorkBatch(WorkStore& store, bool boundedByJournal, Done done)
    : m_store(store), m_boundedByJournal(boundedByJournal), m_done(std::move(done)) {}

void WorkBatch::Add(Imported imported) {
    if (imported.known) {
        imported.saved = !m_failed;
        if (m_pending.empty()) {
            m_done(imported);  // nothing to write, nothing to wait for
            return;
        }
    }
    m_pending.push_back(std::move(imported));
    // A known file is queued behind the others merely to keep the order of the callbacks.
    Imported& added = m_pending.back();
    if (!m_failed && !added.known) {
        try {
            if (!m_open) {
                m_store.Begin();
                m_open = true;
                m_opened.start();
                m_rowBytes = 0;
                // Measured anew for each transaction: a file of 400 MiB allows 100 MiB of journal,
                // one of 2 MiB the minimum of 1 MiB.
                m_journalAllowed = std::max(kMinJournalBytes,
                                            DatabaseFileBytes(m_store.Connection()) / kFileShare);
            }
            added.stored = m_store.Write(added.item);
            m_rowBytes += RowsBytes(added.item.rows);
        } catch (const DatabaseError&) {
            // The error itself is dropped, because saving the files singly will show which of them
            // it belongs to.
            m_broken = true;
        }
    }
    if (m_broken ||
        (m_open &&
         (m_rowBytes >= kMaxRowBytes || m_opened.elapsed() >= kMaxWait.count() ||
          (m_boundedByJournal && JournalBytes(m_store.Connection()) >= m_journalAllowed)))) {
        Flush();
    }
}

void WorkBatch::Flush() {
    if (m_open && !m_broken) {
        try {
            m_store.Commit();
            for (Imported& imported : m_pending) {
                imported.saved = true;
            }
        } catch (const DatabaseError&) {
            m_broken = true;
        }
    }
    if (m_broken) {
        // The rollback comes first, as each file saved singly needs a transaction of its own.
        m_store.Rollback();
        SaveOneByOne();
    }
    m_open = false;
    m_broken = false;
    for (Imported& imported : m_pending) {
        // The callback must not call Add or Flush, which would change m_pending during this loop.
        m_done(imported);
    }
    m_pending.clear();
}

void WorkBatch::SaveOneByOne() {
    for (Imported& imported : m_pending) {
        // After a failure the remaining files, known ones included, count as not saved.
        if (m_failed) {
            imported.saved = false;
            continue;
        }
        if (imported.known) {
            continue;
        }
        try {
            imported.stored = m_store.SaveOrNoteRefused(imported.item);
            imported.refused = imported.stored.refused;
            imported.saved = imported.refused.isEmpty();
        } catch (const DatabaseError& error) {
            imported.failure = error.message;
            m_failed = true;
        }
    }
}
