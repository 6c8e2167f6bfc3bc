#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "DatabaseTarget.h"
#include "ImportItem.h"
#include "StoreStatement.h"

class RunFiles;

// Writes walked files into the database, each whole inside one transaction: either one of its own
// (Save) or one shared by several files (Begin, Write..., Commit). A work is thus in the database
// wholly or as it was before, whatever stops the import.
//
// A file is known by its real path. Its row in `files` says what it held when it was last
// decided; a work is held by the best of the files that hold it: the later `stored` time, then a
// passport without problems of its own, then the later file change, then the later path. The
// others get `same-work` naming it. Every decision reads the rows it changes after locking them
// (PostgreSQL: a file's lock, then its works' in one order, never the other way round), so several
// stores, in several processes too, may write into one database at once.
class WorkStore {
public:
    // Opens a connection of the calling thread; the store is used only on that thread. run, when
    // given, tells which stored rows of the import's own folders are yet to be decided. Throws
    // DatabaseError.
    WorkStore(const DatabaseTarget& target, const QString& connectionName, RunFiles* run = nullptr);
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

    // Save, but a passport that the database refuses for what it holds fails alone: it is noted
    // with the reason among its problems and StoredItem::refused says why. Throws DatabaseError
    // for every other failure.
    StoredItem SaveOrNoteRefused(const ImportItem& item);

    // A stored file that is gone: forgets it and its problems, and leaves its work without a file
    // (SettleWorkWithoutFile then finds another or removes it). Throws DatabaseError.
    void RemoveFile(const QString& filePath);
    // A work whose file holds another now or is gone, with no file left to take it: removed.
    // Returns false when a file has taken it meanwhile. Throws DatabaseError.
    bool RemoveWorkWithoutFile(const QString& workKey);

    // The same-person problems that the stored works should have, by file path.
    struct SamePerson {
        QString file;
        QString workKey;
        std::vector<ToolProblem> problems;
    };
    using SamePeople = std::map<QString, SamePerson>;
    // Sets every file's same-person problems to what find gives, in a transaction of its own that
    // no decision runs beside. Returns the files whose rows changed, with all their problems.
    // Throws DatabaseError.
    std::vector<ChangedFile> SetSamePerson(const std::function<SamePeople()>& find);

    // Waits until everything committed so far, by this import's stores too, is on the server's
    // disk: one commit that waits, which the server's log keeps in order after all of theirs.
    // SQLite's commits are on the disk when they return. Throws DatabaseError.
    void MakeDurable();

    const QSqlDatabase& Connection() const { return m_database; }

    struct ProblemRow;

private:
    struct Queries;
    struct FileRow;
    struct Holder;

    void Exec(const QString& statement);
    void Lock(const QStringList& names);
    // The lock that decisions share and the same-person pass takes alone (PostgreSQL), the first
    // with a name's lock after it.
    void LockFilesAnd(const QString& name);
    void LockFilesAlone();
    std::optional<FileRow> ReadFileRow(const QString& filePath);
    void WriteFileRow(const ImportItem& item, const std::optional<FileRow>& before);
    std::optional<Holder> ReadHolder(const QString& workKey);
    std::pair<std::vector<FileRow>, std::optional<Holder>> RivalsAndHolder(const QString& workKey,
                                                                           const QString& filePath);
    void LeaveWork(const QString& workKey, const QString& filePath);
    void TakeWork(const ImportItem& item, const std::optional<Holder>& holder, StoredItem& stored);
    void WriteWork(const ImportItem& item);
    void InsertRows(std::map<std::size_t, std::unique_ptr<StoreStatement>>& statements,
                    QString (*statementFor)(int rows), const std::vector<SqlRow>& rows);
    void DeleteWork(const QString& workKey);
    std::vector<ProblemRow> ReadProblems(const QString& filePath);
    bool RewriteProblems(const QString& filePath, const std::vector<ProblemRow>& before,
                         const std::vector<ProblemRow>& after);
    // known: the file has a row, and may have problems stored.
    std::vector<ToolProblem> WriteProblems(const ImportItem& item, bool known,
                                           std::optional<ToolProblem> sameWork);
    std::optional<ChangedFile> NameKeptFile(const FileRow& older, const ImportItem& kept);

    const DatabaseTarget& m_target;
    RunFiles* m_run;
    QString m_connectionName;
    QSqlDatabase m_database;
    std::unique_ptr<Queries> m_queries;
};
