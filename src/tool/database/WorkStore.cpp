#include "WorkStore.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <map>
#include <tuple>

#include "DatabaseMessages.h"
#include "WorkRows.h"

namespace {

constexpr int kAttempts = 5;

// A stable 64-bit number of a name, the same in every process and build, for PostgreSQL's
// advisory locks.
qint64 LockNumber(const QString& name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    quint64 number = 0;
    for (int i = 0; i < 8; ++i) {
        number = (number << 8) | quint8(digest[i]);
    }
    return qint64(number);
}

struct Existing {
    QString file;
    qint64 stored = 0;
    qint64 modifiedMs = 0;
    QByteArray sha256;
    QVariant registrySha256;
};

// On a full tie the passport at hand wins: it is what the file holds now.
bool IsNewer(const ImportItem& item, const Existing& stored) {
    return std::tuple(item.storedUnixTime, item.modifiedMs, item.file) >=
           std::tuple(stored.stored, stored.modifiedMs, stored.file);
}

ToolProblem SameWork(const QString& text, const QString& otherFile) {
    return {QStringLiteral("same-work"), text.arg(otherFile)};
}

}  // namespace

struct WorkStore::Queries {
    using Statement = std::unique_ptr<StoreStatement>;
    Statement selectWork;
    Statement insertWork;
    // By the number of rows they write at once.
    std::map<std::size_t, Statement> insertSections;
    std::map<std::size_t, Statement> insertPeople;
    Statement deleteSections;
    Statement deletePeople;
    Statement deleteWork;
    Statement deleteProblems;
    Statement deleteSameWork;
    Statement nextProblem;
    Statement insertProblem;
    Statement noteRegistry;
    Statement lock;
    Statement lockTwo;  // a work's and its file's, in one round trip
};

WorkStore::WorkStore(const DatabaseTarget& target, const QString& connectionName)
    : m_target(target),
      m_connectionName(connectionName),
      m_database(OpenDatabase(target, connectionName)),
      m_queries(std::make_unique<Queries>()) {
    Queries& q = *m_queries;
    const std::pair<Queries::Statement*, QString> statements[] = {
        {&q.selectWork, QStringLiteral("SELECT work_key, file, stored, file_modified, "
                                       "source_sha256, registry_sha256 FROM works WHERE "
                                       "work_key = ? OR file = ?")},
        {&q.noteRegistry,
         QStringLiteral("UPDATE works SET registry_sha256 = ? WHERE work_key = ?")},
        {&q.insertWork, InsertWorkStatement()},
        {&q.deleteSections, QStringLiteral("DELETE FROM work_sections WHERE work_key = ?")},
        {&q.deletePeople, QStringLiteral("DELETE FROM people WHERE work_key = ?")},
        {&q.deleteWork, QStringLiteral("DELETE FROM works WHERE work_key = ?")},
        {&q.deleteProblems, QStringLiteral("DELETE FROM problems WHERE file = ?")},
        {&q.deleteSameWork,
         QStringLiteral("DELETE FROM problems WHERE file = ? AND code = 'same-work'")},
        {&q.nextProblem,
         QStringLiteral("SELECT coalesce(max(position), 0) + 1 FROM problems WHERE file = ?")},
        {&q.insertProblem, QStringLiteral("INSERT INTO problems (file, position, work_key, code, "
                                          "message) VALUES (?, ?, ?, ?, ?)")},
        {&q.lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)")},
        {&q.lockTwo, QStringLiteral("SELECT pg_advisory_xact_lock(?), pg_advisory_xact_lock(?)")},
    };
    for (const auto& [query, statement] : statements) {
        if ((query == &q.lock || query == &q.lockTwo) && !m_target.IsPostgreSQL()) {
            continue;
        }
        *query = PrepareStoreStatement(m_database, m_target, statement);
    }
}

WorkStore::~WorkStore() {
    m_queries.reset();
    m_database = QSqlDatabase();
    CloseDatabase(m_connectionName);
}

StoredItem WorkStore::Save(const ImportItem& item) {
    for (int attempt = 1;; ++attempt) {
        try {
            Begin();
            StoredItem stored = Write(item);
            Commit();
            return stored;
        } catch (const DatabaseError& error) {
            Rollback();
            if (!error.retryable || attempt == kAttempts) {
                throw;
            }
        }
    }
}

void WorkStore::Exec(const QString& statement) {
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        throw StatementError(m_target, query.lastError());
    }
}

// Imports that write the same work or the same file's problems wait for each other; the locks are
// taken in one order, so that two imports never wait for each other both.
void WorkStore::Lock(const QStringList& names) {
    std::vector<qint64> numbers;
    for (const QString& name : names) {
        numbers.push_back(LockNumber(name));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // The select list is evaluated from left to right, so two locks keep their order.
    const bool two = numbers.size() == 2;
    StoreStatement& query = two ? *m_queries->lockTwo : *m_queries->lock;
    for (std::size_t i = 0; i < numbers.size();) {
        for (int slot = 0; slot < (two ? 2 : 1); ++slot) {
            query.Bind(slot, SqlValue::Integer(numbers[i++]));
        }
        query.Run();
        query.Finish();
    }
}

void WorkStore::Begin() {
    Exec(m_target.IsPostgreSQL() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

void WorkStore::Commit() {
    Exec(QStringLiteral("COMMIT"));
}

void WorkStore::Rollback() {
    QSqlQuery(m_database).exec(QStringLiteral("ROLLBACK"));
}

StoredItem WorkStore::Write(const ImportItem& item) {
    Queries& q = *m_queries;
    if (m_target.IsPostgreSQL()) {
        Lock({QStringLiteral("file:") + item.file, QStringLiteral("work:") + item.workKey});
    }
    StoredItem stored;
    std::vector<ToolProblem> problems = item.problems;
    if (item.workKey.isEmpty()) {
        WriteProblems(item.file, QString(), problems);
        return stored;
    }
    // The stored work of this key, and the works written from the file's earlier bytes, which are
    // gone from it now that it holds this passport.
    StoreStatement& select = *q.selectWork;
    select.Bind(0, SqlValue::Text(item.workKey));
    select.Bind(1, SqlValue::Text(item.file));
    select.Run();
    std::optional<Existing> existing;
    QStringList earlier;
    while (select.Next()) {
        const QString key = select.Value(0).toString();
        if (key != item.workKey) {
            earlier << key;
            continue;
        }
        existing = Existing{select.Value(1).toString(), select.Value(2).toLongLong(),
                            select.Value(3).toLongLong(), select.Value(4).toString().toLatin1(),
                            select.Value(5)};
    }
    select.Finish();
    for (const QString& key : earlier) {
        DeleteWork(key);
    }

    if (!existing) {
        WriteWork(item);
        stored.outcome = earlier.isEmpty() ? ImportOutcome::Added : ImportOutcome::Replaced;
    } else if (existing->sha256 == item.sourceSha256) {
        stored.outcome = ImportOutcome::Unchanged;
        // Its problems are found again here: the next import may take them as they are.
        if (existing->registrySha256.isNull() ||
            existing->registrySha256.toString().toLatin1() != item.registrySha256) {
            q.noteRegistry->Bind(0, SqlValue::Text(RegistryText(item.registrySha256)));
            q.noteRegistry->Bind(1, SqlValue::Text(item.workKey));
            q.noteRegistry->Run();
        }
    } else if (IsNewer(item, *existing)) {
        DeleteWork(item.workKey);
        WriteWork(item);
        stored.outcome = ImportOutcome::Replaced;
        if (existing->file != item.file) {
            MarkDisplaced(existing->file, item.workKey, item.file);
        }
    } else {
        stored.outcome = ImportOutcome::Older;
        stored.keptFile = existing->file;
        problems.push_back(SameWork(
            QStringLiteral("в базе более новый паспорт той же работы (название и авторы): «%1»"),
            existing->file));
    }
    WriteProblems(item.file, item.workKey, problems);
    return stored;
}

void WorkStore::WriteWork(const ImportItem& item) {
    Queries& q = *m_queries;
    q.insertWork->BindRow(item.rows.work);
    q.insertWork->Run();
    InsertRows(q.insertSections, InsertSectionsStatement, item.rows.sections);
    InsertRows(q.insertPeople, InsertPeopleStatement, item.rows.people);
}

// PostgreSQL takes all of a work's rows of a table in one round trip to the server. SQLite, in
// this process, writes rows one by one faster than as one statement of many, which it gathers
// first.
void WorkStore::InsertRows(std::map<std::size_t, std::unique_ptr<StoreStatement>>& statements,
                           QString (*statementFor)(int rows), const std::vector<SqlRow>& rows) {
    if (rows.empty()) {
        return;
    }
    const std::size_t atOnce = m_target.IsPostgreSQL() ? rows.size() : 1;
    std::unique_ptr<StoreStatement>& statement = statements[atOnce];
    if (!statement) {
        statement = PrepareStoreStatement(m_database, m_target, statementFor(int(atOnce)));
    }
    for (std::size_t first = 0; first < rows.size(); first += atOnce) {
        statement->BindRows(std::span(rows).subspan(first, atOnce));
        statement->Run();
    }
}

void WorkStore::DeleteWork(const QString& workKey) {
    Queries& q = *m_queries;
    const SqlValue key = SqlValue::Text(workKey);
    for (StoreStatement* query :
         {q.deleteSections.get(), q.deletePeople.get(), q.deleteWork.get()}) {
        query->Bind(0, key);
        query->Run();
    }
}

// A file's problems are replaced on each import of it, never repeated.
void WorkStore::WriteProblems(const QString& file, const QString& workKey,
                              const std::vector<ToolProblem>& problems) {
    Queries& q = *m_queries;
    const SqlValue fileValue = SqlValue::Text(file);
    q.deleteProblems->Bind(0, fileValue);
    q.deleteProblems->Run();
    int position = 0;
    for (const ToolProblem& problem : problems) {
        InsertProblem(
            fileValue, ++position,
            workKey.isEmpty() ? SqlValue::Null(SqlValue::Type::Text) : SqlValue::Text(workKey),
            problem);
    }
}

// The file whose passport a newer one replaced is told so among its problems, as it would be had
// it come second.
void WorkStore::MarkDisplaced(const QString& file, const QString& workKey,
                              const QString& newerFile) {
    Queries& q = *m_queries;
    if (m_target.IsPostgreSQL()) {
        Lock({QStringLiteral("file:") + file});
    }
    const SqlValue fileValue = SqlValue::Text(file);
    q.deleteSameWork->Bind(0, fileValue);
    q.deleteSameWork->Run();
    q.nextProblem->Bind(0, fileValue);
    q.nextProblem->Run();
    const int position = q.nextProblem->Next() ? q.nextProblem->Value(0).toInt() : 1;
    q.nextProblem->Finish();
    const ToolProblem problem = SameWork(
        QStringLiteral("в базе более новый паспорт той же работы (название и авторы): «%1»"),
        newerFile);
    InsertProblem(fileValue, position, SqlValue::Text(workKey), problem);
}

void WorkStore::InsertProblem(const SqlValue& file, int position, const SqlValue& workKey,
                              const ToolProblem& problem) {
    StoreStatement& insert = *m_queries->insertProblem;
    const SqlRow row{file, SqlValue::Integer(position), workKey, SqlValue::Text(problem.code),
                     SqlValue::Text(problem.detail)};
    insert.BindRow(row);
    insert.Run();
}
