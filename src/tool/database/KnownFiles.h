#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

#include "DatabaseTarget.h"
#include "ImportItem.h"

// The files that hold their works in the database as the import starts, by real path: their bytes'
// digest and the problems stored for them. A file whose bytes are those stored and whose problems
// were found with the registry given now would come out of its checks exactly as stored, so the
// import reports it unchanged without reading it again.
class KnownFiles {
public:
    // Reads the files checked with the registry of that digest (empty for none). Throws
    // DatabaseError.
    KnownFiles(const DatabaseTarget& target, const QByteArray& registrySha256);

    // The file as stored, when its bytes are still those; nothing otherwise, and always for a
    // work that another file wrote during this import (its stored row may be gone).
    std::optional<ImportItem> Unchanged(const WalkedPath& walked, const QString& filePath) const;

    // Notes a work that a file read in full writes during this import.
    void Claim(const QString& workKey);
    bool Claimed(const QString& workKey) const;

private:
    struct Known {
        QString file;
        QString workKey;
        QByteArray sha256;
        std::vector<ToolProblem> problems;
    };

    QHash<QString, Known> m_files;
    mutable std::mutex m_mutex;
    QSet<QString> m_claimed;
};
