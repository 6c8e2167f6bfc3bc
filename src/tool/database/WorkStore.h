#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "DatabaseTarget.h"
#include "ImportItem.h"
#include "StoreStatement.h"

// Writes walked files into the database, each whole inside one transaction: either one of its own
// (Save) or one shared by several files (Begin, Write..., Commit). A work is thus in the database
// wholly or as it was before, whatever stops the import. Of two passports of one work the newer
// is kept: the later `stored` time, then the later file change, then the later file name. Several
// stores, in several processes too, may write into one database at once.
class WorkStore {
public:
    // Opens a connection of the calling thread; the store is used only on that thread. Throws
    // DatabaseError.
    WorkStore(const DatabaseTarget& target, const QString& connectionName);
    ~WorkStore();
    WorkStore(const WorkStore&) = delete;
    WorkStore& operator=(const WorkStore&) = delete;

    // Saves the item in a transaction of its own, run again when the server asks for that.
    // Throws DatabaseError when the database refuses the transaction.
    StoredItem Save(const ImportItem& item);

    // A transaction for several items: what Write returns holds only once Commit has returned.
    // Each throws DatabaseError; the caller then calls Rollback and saves the items again.
    void Begin();
    StoredItem Write(const ImportItem& item);
    void Commit();
    void Rollback();

    const QSqlDatabase& Connection() const { return m_database; }

private:
    struct Queries;

    void Exec(const QString& statement);
    void Lock(const QStringList& names);
    void WriteWork(const ImportItem& item);
    void InsertRows(std::map<std::size_t, std::unique_ptr<StoreStatement>>& statements,
                    QString (*statementFor)(int rows), const std::vector<SqlRow>& rows);
    void DeleteWork(const QString& workKey);
    void WriteProblems(const QString& file, const QString& workKey,
                       const std::vector<ToolProblem>& problems);
    void MarkDisplaced(const QString& file, const QString& workKey, const QString& newerFile);
    void InsertProblem(const SqlValue& file, int position, const SqlValue& workKey,
                       const ToolProblem& problem);

    const DatabaseTarget& m_target;
    QString m_connectionName;
    QSqlDatabase m_database;
    std::unique_ptr<Queries> m_queries;
};
