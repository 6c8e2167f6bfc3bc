/*
 * Loads what the database says of files that hold their works, then answers from memory whether a
 * walked file is still the same. The constructor reads files first and their problems second, over
 * a connection it closes before returning. After that m_files is only read and needs no lock,
 * while the claimed works change during the import and are guarded by the mutex.
 */
#include "KnownFiles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "DatabaseMessages.h"
#include "FileDigest.h"
#include "FileNames.h"
#include "WorkRows.h"

KnownFiles::KnownFiles(const DatabaseTarget& target, const QByteArray& registrySha256) {
    const QString name = QStringLiteral("ewz-known-files");
    {
        QSqlDatabase database = OpenDatabase(target, name);
        QSqlQuery query(database);
        query.setForwardOnly(true);
        const auto run = [&](const QString& statement) {
            if (!query.prepare(statement)) {
                throw StatementError(target, query.lastError());
            }
            // Both statements have a single placeholder, the registry digest, so one binding at
            // position 0 serves either.
            query.bindValue(0, RegistryText(registrySha256));
            if (!query.exec()) {
                throw StatementError(target, query.lastError());
            }
        };
        // The files that hold their works, checked with this registry.
        const QString held = QStringLiteral(
            "FROM files f JOIN works w ON w.work_key = f.work_key AND w.file_path = f.file_path "
            "WHERE f.registry_sha256 = ?");
        run(QStringLiteral("SELECT f.file_path, f.file, f.work_key, f.source_sha256 ") + held);
        while (query.next()) {
            m_files.insert(query.value(0).toString(), Known{query.value(1).toString(),
                                                            query.value(2).toString(),
                                                            query.value(3).toString().toLatin1(),
                                                            {}});
        }
        // Ordered by position so that each file's problems are appended in their stored order.
        run(QStringLiteral("SELECT p.file_path, p.code, p.message FROM problems p WHERE "
                           "p.file_path IN (SELECT f.file_path ") +
            held + QStringLiteral(") ORDER BY p.file_path, p.position"));
        while (query.next()) {
            const auto found = m_files.find(query.value(0).toString());
            // A problem whose file the first query did not return has nowhere to go and is
            // skipped.
            if (found != m_files.end()) {
                found->problems.push_back({query.value(1).toString(), query.value(2).toString()});
            }
        }
        // The query goes before the database handle, and both before the connection is closed by
        // name.
        query = QSqlQuery();
        database = QSqlDatabase();
    }
    CloseDatabase(name);
}

std::optional<ImportItem> KnownFiles::Unchanged(const WalkedPath& walked,
                                                const QString& filePath) const {
    if (!walked.error.isEmpty()) {
        return std::nullopt;
    }
    const QString file = ShownFileName(walked.path);
    const auto found = m_files.constFind(filePath);
    // Named otherwise this time: read again, so that the tables take the new name.
    if (found == m_files.constEnd() || found->file != file) {
        return std::nullopt;
    }
    // Asked before the digest, which has to read the whole file.
    if (Claimed(found->workKey)) {
        return std::nullopt;
    }
    const QByteArray sha256 = FileSha256(walked.path);
    // An empty digest never counts as a match, even if the stored one is empty too.
    if (sha256.isEmpty() || sha256 != found->sha256) {
        return std::nullopt;
    }
    // The rows, the times and the registry digest keep their defaults: this item reports a file
    // and carries nothing to write.
    ImportItem item;
    item.file = file;
    item.filePath = filePath;
    item.workKey = found->workKey;
    item.sourceSha256 = sha256;
    item.problems = found->problems;
    return item;
}

void KnownFiles::Claim(const QString& workKey) {
    const std::lock_guard lock(m_mutex);
    m_claimed.insert(workKey);
}

bool KnownFiles::Claimed(const QString& workKey) const {
    const std::lock_guard lock(m_mutex);
    return m_claimed.contains(workKey);
}
