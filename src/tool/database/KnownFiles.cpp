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
            query.bindValue(0, RegistryText(registrySha256));
            if (!query.exec()) {
                throw StatementError(target, query.lastError());
            }
        };
        run(
            QStringLiteral("SELECT file, work_key, source_sha256 FROM works "
                           "WHERE registry_sha256 = ?"));
        while (query.next()) {
            m_files.insert(
                query.value(0).toString(),
                Known{query.value(1).toString(), query.value(2).toString().toLatin1(), {}});
        }
        run(
            QStringLiteral("SELECT p.file, p.code, p.message FROM problems p JOIN works w ON "
                           "w.file = p.file WHERE w.registry_sha256 = ? ORDER BY p.file, "
                           "p.position"));
        while (query.next()) {
            const auto found = m_files.find(query.value(0).toString());
            if (found != m_files.end()) {
                found->problems.push_back({query.value(1).toString(), query.value(2).toString()});
            }
        }
        query = QSqlQuery();
        database = QSqlDatabase();
    }
    CloseDatabase(name);
}

std::optional<ImportItem> KnownFiles::Unchanged(const WalkedPath& walked) const {
    if (!walked.error.isEmpty()) {
        return std::nullopt;
    }
    const QString file = ShownFileName(walked.path);
    const auto found = m_files.constFind(file);
    if (found == m_files.constEnd()) {
        return std::nullopt;
    }
    if (Claimed(found->workKey)) {
        return std::nullopt;
    }
    const QByteArray sha256 = FileSha256(walked.path);
    if (sha256.isEmpty() || sha256 != found->sha256) {
        return std::nullopt;
    }
    ImportItem item;
    item.file = file;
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
