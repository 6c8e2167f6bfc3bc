#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>

#include "ImportItem.h"

// What one import knows of the files it walks, shared by the threads that decide them. A stored
// file inside the folders of the import whose turn has not come yet may hold something else
// now (it was renamed, swapped, corrected): until it is decided, its row is no rival to anyone.
// Rows of files outside those folders, and of files decided in this import, are what the files
// hold.
class RunFiles {
public:
    // roots: the paths given, in stored form (StoredPaths.h).
    explicit RunFiles(QStringList roots);

    // Notes a file as decided before its decision is made, under the locks that keep another
    // thread of the import from deciding its work meanwhile.
    void MarkDecided(const QString& filePath);
    bool IsDecided(const QString& filePath) const;
    // Whether a stored row says what the file holds now, as far as this import can tell.
    bool IsCurrent(const QString& filePath) const;
    bool IsInside(const QString& filePath) const;

    // The verdict last reported for a file; remembering a new one returns the one it replaces.
    std::optional<ImportOutcome> Remember(const QString& filePath, ImportOutcome outcome);
    std::optional<ImportOutcome> Verdict(const QString& filePath) const;

    // Works that did not exist before this import: a later, newer passport of one is added too.
    void NoteAdded(const QString& workKey);
    bool AddedHere(const QString& workKey) const;

    // A number for each decision, in the order they are made.
    quint64 NextSequence() { return ++m_sequence; }

private:
    QStringList m_roots;
    std::atomic<quint64> m_sequence = 0;
    mutable std::mutex m_mutex;
    QSet<QString> m_decided;
    QHash<QString, ImportOutcome> m_verdicts;
    QSet<QString> m_added;
};
