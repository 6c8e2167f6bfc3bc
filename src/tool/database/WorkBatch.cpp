#include "WorkBatch.h"

#include "DatabaseTarget.h"
#include "LogCheckpointer.h"
#include "WorkStore.h"

WorkBatch::WorkBatch(WorkStore& store, LogCheckpointer* checkpointer, Done done)
    : m_store(store), m_checkpointer(checkpointer), m_done(std::move(done)) {}

void WorkBatch::Add(Imported imported) {
    if (imported.known) {
        imported.saved = !m_failed;
        if (m_pending.empty()) {
            m_done(imported);  // nothing to write, nothing to wait for
            return;
        }
    }
    m_pending.push_back(std::move(imported));
    Imported& added = m_pending.back();
    if (!m_failed && !added.known) {
        try {
            if (!m_open) {
                if (m_checkpointer) {
                    m_checkpointer->BeforeTransaction();
                }
                m_store.Begin();
                m_open = true;
                m_opened.start();
            }
            added.stored = m_store.Write(added.item);
        } catch (const DatabaseError&) {
            m_broken = true;
        }
    }
    if (m_broken || m_pending.size() >= kMaxItems ||
        (m_open && m_opened.elapsed() >= kMaxWait.count())) {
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
        m_store.Rollback();
        SaveOneByOne();
    }
    m_open = false;
    m_broken = false;
    for (Imported& imported : m_pending) {
        m_done(imported);
    }
    m_pending.clear();
}

void WorkBatch::SaveOneByOne() {
    for (Imported& imported : m_pending) {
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
