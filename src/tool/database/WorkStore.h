#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>

#include "DatabaseTarget.h"
#include "ImportItem.h"

// Writes walked files into the database, each in one transaction of its own: a work is in the
// database wholly or as it was before, whatever stops the import. Of two passports of one work
// the newer is kept: the later `stored` time, then the later file change, then the later file
// name. Several stores, in several processes too, may write into one database at once.
class WorkStore {
public:
    // Opens a connection of the calling thread; the store is used only on that thread. Throws
    // DatabaseError.
    WorkStore(const DatabaseTarget& target, const QString& connectionName);
    ~WorkStore();
    WorkStore(const WorkStore&) = delete;
    WorkStore& operator=(const WorkStore&) = delete;

    // Throws DatabaseError when the database refuses the transaction.
    StoredItem Save(const ImportItem& item);

private:
    struct Queries;

    StoredItem SaveOnce(const ImportItem& item);
    void Run(QSqlQuery& query);
    void Exec(const QString& statement);
    void Lock(const QStringList& names);
    void WriteWork(const ImportItem& item);
    void DeleteWork(const QString& workKey);
    void WriteProblems(const QString& file, const QString& workKey,
                       const std::vector<ToolProblem>& problems);
    void MarkDisplaced(const QString& file, const QString& workKey, const QString& newerFile);

    const DatabaseTarget& m_target;
    QString m_connectionName;
    QSqlDatabase m_database;
    std::unique_ptr<Queries> m_queries;
    bool m_retryable = false;  // the last failure may pass when the transaction runs again
};
