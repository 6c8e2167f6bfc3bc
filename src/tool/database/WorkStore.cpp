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
#include "RunFiles.h"
#include "StoredPaths.h"
#include "WorkRows.h"

namespace {

// Tries in all, the first included.
constexpr int kAttempts = 5;

// Decisions take this lock shared, the same-person pass over the whole database alone.
constexpr qint64 kFilesLock = 7465293002;

const QString kSameWork = QStringLiteral("same-work");
const QString kSamePerson = QStringLiteral("same-person");

// A stable 64-bit number of a name, the same in every process and build, for PostgreSQL's
// advisory locks.
qint64 LockNumber(const QString& name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Packs the first 8 of the digest's 16 bytes, highest first: bytes 01 and 02 give 0x01, then
    // 0x0102. The cast to quint8 matters because a signed char of 0xFF would otherwise widen to
    // all ones and wipe out the bytes before it.
    quint64 number = 0;
    for (int i = 0; i < 8; ++i) {
        number = (number << 8) | quint8(digest[i]);
    }
    // The lock function takes a signed bigint, so the upper half of the range turns negative; the
    // bits stay the same.
    return qint64(number);
}

ToolProblem SameWork(const QString& keptFile) {
    return {kSameWork,
            QStringLiteral("в базе более новый паспорт той же работы (название и авторы): «%1»")
                .arg(keptFile)};
}

SqlValue TextOrNull(const QString& text) {
    return text.isEmpty() ? SqlValue::Null(SqlValue::Type::Text) : SqlValue::Text(text);
}

}  // namespace

struct WorkStore::ProblemRow {
    QString file;
    QString workKey;
    QString code;
    QString message;

    bool operator==(const ProblemRow&) const = default;
};

struct WorkStore::FileRow {
    QString filePath;
    QString file;
    QString workKey;  // empty for a file that is no passport
    qint64 stored = -1;
    qint64 modifiedMs = 0;
    QByteArray sha256;
    QVariant registrySha256;
    bool clean = false;

    // The order of the passports of one work: the greater holds it.
    auto Rank() const { return std::tie(stored, clean, modifiedMs, filePath); }
};

struct WorkStore::Holder {
    QString filePath;  // empty when its file holds it no more
    QString file;
    qint64 modifiedMs = 0;
    QByteArray sha256;
    QVariant registrySha256;
};

struct WorkStore::Queries {
    using Statement = std::unique_ptr<StoreStatement>;
    Statement selectFile;
    Statement upsertFile;
    Statement selectRivals;
    Statement selectHolder;
    Statement moveWork;
    Statement leaveWork;
    Statement insertWork;
    // By the number of rows they write at once.
    std::map<std::size_t, Statement> insertSections;
    std::map<std::size_t, Statement> insertPeople;
    // PostgreSQL's, by the numbers of sections and people.
    std::map<std::pair<std::size_t, std::size_t>, Statement> insertWhole;
    Statement deleteSections;
    Statement deletePeople;
    Statement deleteWork;
    Statement selectProblems;
    Statement deleteProblems;
    Statement insertProblem;
    Statement deleteFile;
    Statement lock;
    Statement lockTwo;     // a work's and another's, in one round trip
    Statement lockShared;  // with one name's lock after it, in one round trip
    Statement lockExclusive;
};

WorkStore::WorkStore(const DatabaseTarget& target, const QString& connectionName, RunFiles* run)
    : m_target(target),
      m_run(run),
      m_connectionName(connectionName),
      m_database(OpenDatabase(target, connectionName)),
      m_queries(std::make_unique<Queries>()) {
    Queries& q = *m_queries;
    const QString fileColumns = QStringLiteral(
        "file_path, file, work_key, stored, file_modified, source_sha256, registry_sha256, clean");
    const std::pair<Queries::Statement*, QString> statements[] = {
        {&q.selectFile,
         QStringLiteral("SELECT %1 FROM files WHERE file_path = ?").arg(fileColumns)},
        {&q.upsertFile,
         QStringLiteral("INSERT INTO files (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT "
                        "(file_path) DO UPDATE SET file = excluded.file, work_key = "
                        "excluded.work_key, stored = excluded.stored, file_modified = "
                        "excluded.file_modified, source_sha256 = excluded.source_sha256, "
                        "registry_sha256 = excluded.registry_sha256, clean = excluded.clean, "
                        "imported_at = CURRENT_TIMESTAMP")
             .arg(fileColumns)},
        // The work's other files, then the work itself (marked 1), in one round trip.
        {&q.selectRivals,
         QStringLiteral("SELECT %1, 0 FROM files WHERE work_key = ? AND file_path <> ? UNION ALL "
                        "SELECT file_path, file, work_key, NULL, file_modified, source_sha256, "
                        "registry_sha256, NULL, 1 FROM works WHERE work_key = ?")
             .arg(fileColumns)},
        {&q.selectHolder, QStringLiteral("SELECT file_path, file, file_modified, source_sha256, "
                                         "registry_sha256 FROM works WHERE work_key = ?")},
        {&q.moveWork, QStringLiteral("UPDATE works SET file = ?, file_path = ?, file_modified = ?, "
                                     "registry_sha256 = ? WHERE work_key = ?")},
        {&q.leaveWork,
         QStringLiteral("UPDATE works SET file_path = NULL WHERE work_key = ? AND file_path = ?")},
        {&q.insertWork, InsertWorkStatement()},
        {&q.deleteSections, QStringLiteral("DELETE FROM work_sections WHERE work_key = ?")},
        {&q.deletePeople, QStringLiteral("DELETE FROM people WHERE work_key = ?")},
        {&q.deleteWork, QStringLiteral("DELETE FROM works WHERE work_key = ?")},
        {&q.selectProblems, QStringLiteral("SELECT file, work_key, code, message FROM problems "
                                           "WHERE file_path = ? ORDER BY position")},
        {&q.deleteProblems, QStringLiteral("DELETE FROM problems WHERE file_path = ?")},
        {&q.insertProblem, QStringLiteral("INSERT INTO problems (file, file_path, position, "
                                          "work_key, code, message) VALUES (?, ?, ?, ?, ?, ?)")},
        {&q.deleteFile, QStringLiteral("DELETE FROM files WHERE file_path = ?")},
        {&q.lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)")},
        {&q.lockTwo, QStringLiteral("SELECT pg_advisory_xact_lock(?), pg_advisory_xact_lock(?)")},
        {&q.lockShared, QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1), "
                                       "pg_advisory_xact_lock(?)")
                            .arg(kFilesLock)},
        {&q.lockExclusive, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kFilesLock)},
    };
    if (m_target.IsPostgreSQL()) {
        // A work's commit does not wait for the server's disk; MakeDurable waits once for all of
        // them before the import says it is done. Waiting at every commit made the import of
        // 10,000 passports three times as long.
        Exec(QStringLiteral("SET synchronous_commit = off"));
        // An import's transaction never waits for its client: one left open by an import whose
        // computer went away (switched off, its network lost, killed where the system keeps its
        // socket) would otherwise hold its locks until TCP noticed, hours later, and every other
        // member's import would wait for it.
        Exec(QStringLiteral("SET idle_in_transaction_session_timeout = '20s'"));
    }
    const Queries::Statement* locks[] = {&q.lock, &q.lockTwo, &q.lockShared, &q.lockExclusive};
    for (const auto& [query, statement] : statements) {
        if (std::find(std::begin(locks), std::end(locks), query) != std::end(locks) &&
            !m_target.IsPostgreSQL()) {
            continue;
        }
        *query = PrepareStoreStatement(m_database, m_target, statement);
    }
}

WorkStore::~WorkStore() {
    // The order is needed: first the queries, then the handle, and only then the connection they
    // were using.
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

// Names locked in one call are taken in one order, so that two imports never wait for each other
// both.
void WorkStore::Lock(const QStringList& names) {
    if (!m_target.IsPostgreSQL()) {
        return;  // SQLite's transaction holds the whole database
    }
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

void WorkStore::LockFilesAnd(const QString& name) {
    if (m_target.IsPostgreSQL()) {
        StoreStatement& query = *m_queries->lockShared;
        query.Bind(0, SqlValue::Integer(LockNumber(name)));
        query.Run();
        query.Finish();
    }
}

void WorkStore::LockFilesAlone() {
    if (m_target.IsPostgreSQL()) {
        m_queries->lockExclusive->Run();
        m_queries->lockExclusive->Finish();
    }
}

void WorkStore::Begin() {
    Exec(m_target.IsPostgreSQL() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

void WorkStore::Commit() {
    Exec(QStringLiteral("COMMIT"));
}

void WorkStore::MakeDurable() {
    if (!m_target.IsPostgreSQL()) {
        return;
    }
    Begin();
    try {
        Exec(QStringLiteral("SET LOCAL synchronous_commit = on"));
        // A commit waits for the disk only when its transaction wrote to the log; this changes
        // nothing but writes a record, after every commit of the import's.
        Exec(QStringLiteral("UPDATE schema_version SET version = version"));
        Commit();
    } catch (const DatabaseError&) {
        Rollback();
        throw;
    }
}

void WorkStore::Rollback() {
    QSqlQuery(m_database).exec(QStringLiteral("ROLLBACK"));
}

namespace {

template <typename Row>
Row FileRowFrom(const StoreStatement& query) {
    Row row;
    row.filePath = query.Value(0).toString();
    row.file = query.Value(1).toString();
    row.workKey = query.Value(2).toString();
    const QVariant stored = query.Value(3);
    row.stored = stored.isNull() ? -1 : stored.toLongLong();
    row.modifiedMs = query.Value(4).toLongLong();
    row.sha256 = query.Value(5).toString().toLatin1();
    row.registrySha256 = query.Value(6);
    row.clean = query.Value(7).toBool();
    return row;
}

}  // namespace

std::optional<WorkStore::FileRow> WorkStore::ReadFileRow(const QString& filePath) {
    StoreStatement& select = *m_queries->selectFile;
    select.Bind(0, SqlValue::Text(filePath));
    select.Run();
    std::optional<FileRow> row;
    if (select.Next()) {
        row = FileRowFrom<FileRow>(select);
    }
    select.Finish();
    return row;
}

void WorkStore::WriteFileRow(const ImportItem& item, const std::optional<FileRow>& before) {
    const bool passport = !item.workKey.isEmpty();
    FileRow now{item.filePath,
                item.file,
                item.workKey,
                passport ? item.storedUnixTime : -1,
                item.modifiedMs,
                item.sourceSha256,
                RegistryText(item.registrySha256),
                item.clean};
    if (before && before->Rank() == now.Rank() && before->file == now.file &&
        before->workKey == now.workKey && before->sha256 == now.sha256 &&
        !before->registrySha256.isNull() &&
        before->registrySha256.toString() == now.registrySha256.toString()) {
        return;  // nothing changed: an unchanged folder changes no row
    }
    StoreStatement& upsert = *m_queries->upsertFile;
    upsert.BindKept(
        {SqlValue::Text(item.filePath), SqlValue::Text(item.file), TextOrNull(item.workKey),
         passport ? SqlValue::Integer(item.storedUnixTime)
                  : SqlValue::Null(SqlValue::Type::Integer),
         SqlValue::Integer(item.modifiedMs), SqlValue::Text(QString::fromLatin1(item.sourceSha256)),
         SqlValue::Text(RegistryText(item.registrySha256)), SqlValue::Boolean(item.clean)});
    upsert.Run();
}

std::optional<WorkStore::Holder> WorkStore::ReadHolder(const QString& workKey) {
    StoreStatement& select = *m_queries->selectHolder;
    select.Bind(0, SqlValue::Text(workKey));
    select.Run();
    std::optional<Holder> holder;
    if (select.Next()) {
        holder = Holder{select.Value(0).toString(), select.Value(1).toString(),
                        select.Value(2).toLongLong(), select.Value(3).toString().toLatin1(),
                        select.Value(4)};
    }
    select.Finish();
    return holder;
}

// The other files of the work whose rows say what they hold now: those outside the import's
// folders, those decided in it, and those whose turn is yet to come but whose bytes are still
// those stored. And the work as stored, when it is.
std::pair<std::vector<WorkStore::FileRow>, std::optional<WorkStore::Holder>>
WorkStore::RivalsAndHolder(const QString& workKey, const QString& filePath) {
    StoreStatement& select = *m_queries->selectRivals;
    select.Bind(0, SqlValue::Text(workKey));
    select.Bind(1, SqlValue::Text(filePath));
    select.Bind(2, SqlValue::Text(workKey));
    select.Run();
    std::vector<FileRow> rivals;
    std::optional<Holder> holder;
    while (select.Next()) {
        FileRow row = FileRowFrom<FileRow>(select);
        if (select.Value(8).toInt() == 1) {
            holder = Holder{row.filePath, row.file, row.modifiedMs, row.sha256, row.registrySha256};
        } else if (!m_run || m_run->IsCurrent(row.filePath) ||
                   FileStillHas(PathOfStoredFile(row.filePath), row.modifiedMs, row.sha256)) {
            rivals.push_back(std::move(row));
        }
    }
    return {std::move(rivals), std::move(holder)};
}

// The file holds another work now, or none: the one it held waits for another file, or for the
// end of the import, which removes it when none has taken it.
void WorkStore::LeaveWork(const QString& workKey, const QString& filePath) {
    StoreStatement& leave = *m_queries->leaveWork;
    leave.Bind(0, SqlValue::Text(workKey));
    leave.Bind(1, SqlValue::Text(filePath));
    leave.Run();
}

StoredItem WorkStore::Write(const ImportItem& item) {
    LockFilesAnd(QStringLiteral("file:") + item.filePath);
    const std::optional<FileRow> before = ReadFileRow(item.filePath);
    const QString heldBefore = before ? before->workKey : QString();
    QStringList works;
    for (const QString* key : {&heldBefore, &item.workKey}) {
        if (!key->isEmpty()) {
            works << QStringLiteral("work:") + *key;
        }
    }
    Lock(works);
    StoredItem stored;
    if (m_run) {
        m_run->MarkDecided(item.filePath);
        stored.sequence = m_run->NextSequence();
    }
    if (!heldBefore.isEmpty() && heldBefore != item.workKey) {
        LeaveWork(heldBefore, item.filePath);
    }
    WriteFileRow(item, before);
    if (item.workKey.isEmpty()) {
        stored.problems = WriteProblems(item, before.has_value(), std::nullopt);
        return stored;
    }

    const auto [rivals, holder] = RivalsAndHolder(item.workKey, item.filePath);
    const FileRow self{item.filePath,   item.file, item.workKey, item.storedUnixTime,
                       item.modifiedMs, {},        {},           item.clean};
    const auto best =
        std::max_element(rivals.begin(), rivals.end(),
                         [](const auto& a, const auto& b) { return a.Rank() < b.Rank(); });
    if (best != rivals.end() && best->Rank() > self.Rank()) {
        stored.outcome = ImportOutcome::Older;
        stored.keptFile = best->file;
        stored.problems = WriteProblems(item, before.has_value(), SameWork(best->file));
        return stored;
    }
    TakeWork(item, holder, stored);
    stored.problems = WriteProblems(item, before.has_value(), std::nullopt);
    for (const FileRow& rival : rivals) {
        if (std::optional<ChangedFile> changed = NameKeptFile(rival, item)) {
            stored.changed.push_back(std::move(*changed));
        }
    }
    return stored;
}

// The file holds the work from now on: its rows are written unless they are those stored.
void WorkStore::TakeWork(const ImportItem& item, const std::optional<Holder>& holder,
                         StoredItem& stored) {
    const bool addedHere = m_run && m_run->AddedHere(item.workKey);
    if (holder && holder->sha256 == item.sourceSha256) {
        // The very bytes stored: only the file, its time and the registry may differ.
        const bool same = holder->filePath == item.filePath;
        stored.outcome = same        ? ImportOutcome::Unchanged
                         : addedHere ? ImportOutcome::Added
                                     : ImportOutcome::Replaced;
        const QString registry = RegistryText(item.registrySha256);
        if (!same || holder->file != item.file || holder->modifiedMs != item.modifiedMs ||
            holder->registrySha256.isNull() || holder->registrySha256.toString() != registry) {
            StoreStatement& move = *m_queries->moveWork;
            move.BindKept({SqlValue::Text(item.file), SqlValue::Text(item.filePath),
                           SqlValue::Integer(item.modifiedMs), SqlValue::Text(registry),
                           SqlValue::Text(item.workKey)});
            move.Run();
        }
        return;
    }
    if (holder) {
        DeleteWork(item.workKey);
    } else if (m_run) {
        m_run->NoteAdded(item.workKey);
    }
    WriteWork(item);
    stored.outcome = holder && !addedHere ? ImportOutcome::Replaced : ImportOutcome::Added;
}

void WorkStore::WriteWork(const ImportItem& item) {
    Queries& q = *m_queries;
    if (m_target.IsPostgreSQL()) {
        // The work, its sections and its people in one statement: one round trip to the server
        // instead of three. The references to the work are checked at the statement's end.
        const WorkRows& rows = item.rows;
        Queries::Statement& statement = q.insertWhole[{rows.sections.size(), rows.people.size()}];
        if (!statement) {
            statement = PrepareStoreStatement(
                m_database, m_target,
                InsertWholeWorkStatement(int(rows.sections.size()), int(rows.people.size())));
        }
        std::vector<SqlRow> all{rows.work};
        all.insert(all.end(), rows.sections.begin(), rows.sections.end());
        all.insert(all.end(), rows.people.begin(), rows.people.end());
        statement->BindRows(all);
        statement->Run();
        return;
    }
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

std::vector<WorkStore::ProblemRow> WorkStore::ReadProblems(const QString& filePath) {
    StoreStatement& select = *m_queries->selectProblems;
    select.Bind(0, SqlValue::Text(filePath));
    select.Run();
    std::vector<ProblemRow> rows;
    while (select.Next()) {
        rows.push_back({select.Value(0).toString(), select.Value(1).toString(),
                        select.Value(2).toString(), select.Value(3).toString()});
    }
    return rows;
}

// Writes a file's problems when they differ from those stored, numbered from 1.
bool WorkStore::RewriteProblems(const QString& filePath, const std::vector<ProblemRow>& before,
                                const std::vector<ProblemRow>& after) {
    if (before == after) {
        return false;
    }
    Queries& q = *m_queries;
    const SqlValue path = SqlValue::Text(filePath);
    q.deleteProblems->Bind(0, path);
    q.deleteProblems->Run();
    int position = 0;
    for (const ProblemRow& row : after) {
        q.insertProblem->BindKept({SqlValue::Text(row.file), path, SqlValue::Integer(++position),
                                   TextOrNull(row.workKey), SqlValue::Text(row.code),
                                   SqlValue::Text(row.message)});
        q.insertProblem->Run();
    }
    return true;
}

namespace {

std::vector<ToolProblem> AsProblems(const std::vector<WorkStore::ProblemRow>& rows) {
    std::vector<ToolProblem> problems;
    problems.reserve(rows.size());
    for (const auto& row : rows) {
        problems.push_back({row.code, row.message});
    }
    return problems;
}

}  // namespace

// A file's problems in one order whoever writes them: its own, then the same-person rows that
// the pass over the whole database keeps, then same-work.
std::vector<ToolProblem> WorkStore::WriteProblems(const ImportItem& item, bool known,
                                                  std::optional<ToolProblem> sameWork) {
    // A file new to the database has no problems stored.
    const std::vector<ProblemRow> before =
        known ? ReadProblems(item.filePath) : std::vector<ProblemRow>();
    std::vector<ProblemRow> after;
    for (const ToolProblem& problem : item.problems) {
        after.push_back({item.file, item.workKey, problem.code, problem.detail});
    }
    for (const ProblemRow& row : before) {
        if (row.code == kSamePerson && !item.workKey.isEmpty() && !sameWork) {
            after.push_back({item.file, item.workKey, row.code, row.message});
        }
    }
    if (sameWork) {
        after.push_back({item.file, item.workKey, sameWork->code, sameWork->detail});
    }
    RewriteProblems(item.filePath, before, after);
    return AsProblems(after);
}

// An older copy of the work names the file that holds it now.
std::optional<ChangedFile> WorkStore::NameKeptFile(const FileRow& older, const ImportItem& kept) {
    const std::vector<ProblemRow> before = ReadProblems(older.filePath);
    std::vector<ProblemRow> after;
    for (const ProblemRow& row : before) {
        if (row.code != kSameWork && row.code != kSamePerson) {
            after.push_back(row);
        }
    }
    const ToolProblem sameWork = SameWork(kept.file);
    after.push_back({older.file, older.workKey, sameWork.code, sameWork.detail});
    if (!RewriteProblems(older.filePath, before, after)) {
        return std::nullopt;
    }
    return ChangedFile{older.filePath, older.file, ImportOutcome::Older, AsProblems(after)};
}

StoredItem WorkStore::SaveOrNoteRefused(const ImportItem& item) {
    try {
        return Save(item);
    } catch (const DatabaseError& error) {
        if (!error.refusedContent) {
            throw;
        }
        ImportItem refused = item;
        refused.workKey.clear();
        refused.clean = false;
        refused.problems.push_back(
            {QStringLiteral("refused"),
             QStringLiteral("база не приняла паспорт: %1").arg(error.message)});
        StoredItem stored;
        try {
            stored = Save(refused);
        } catch (const DatabaseError&) {
            stored.problems = refused.problems;  // noted nowhere but in the report
        }
        stored.outcome = ImportOutcome::NotImported;
        stored.refused = error.message;
        return stored;
    }
}

void WorkStore::RemoveFile(const QString& filePath) {
    Begin();
    try {
        LockFilesAnd(QStringLiteral("file:") + filePath);
        const std::optional<FileRow> row = ReadFileRow(filePath);
        if (row && !row->workKey.isEmpty()) {
            Lock({QStringLiteral("work:") + row->workKey});
            LeaveWork(row->workKey, filePath);
        }
        RewriteProblems(filePath, ReadProblems(filePath), {});
        m_queries->deleteFile->Bind(0, SqlValue::Text(filePath));
        m_queries->deleteFile->Run();
        Commit();
    } catch (const DatabaseError&) {
        Rollback();
        throw;
    }
}

bool WorkStore::RemoveWorkWithoutFile(const QString& workKey) {
    Begin();
    try {
        LockFilesAnd(QStringLiteral("work:") + workKey);
        const std::optional<Holder> holder = ReadHolder(workKey);
        const bool without = holder && holder->filePath.isEmpty();
        if (without) {
            DeleteWork(workKey);
        }
        Commit();
        return without;
    } catch (const DatabaseError&) {
        Rollback();
        throw;
    }
}

std::vector<ChangedFile> WorkStore::SetSamePerson(const std::function<SamePeople()>& find) {
    Begin();
    try {
        LockFilesAlone();
        const SamePeople wanted = find();
        QStringList files;
        {
            QSqlQuery query =
                Select(m_database, m_target,
                       QStringLiteral(
                           "SELECT DISTINCT file_path FROM problems WHERE code = 'same-person'"));
            while (query.next()) {
                files << query.value(0).toString();
            }
        }
        for (const auto& entry : wanted) {
            files << entry.first;
        }
        files.removeDuplicates();
        std::vector<ChangedFile> changed;
        for (const QString& filePath : files) {
            const std::vector<ProblemRow> before = ReadProblems(filePath);
            const auto found = wanted.find(filePath);
            std::vector<ProblemRow> after;
            for (const ProblemRow& row : before) {
                if (row.code != kSamePerson && row.code != kSameWork) {
                    after.push_back(row);
                }
            }
            if (found != wanted.end()) {
                for (const ToolProblem& problem : found->second.problems) {
                    after.push_back(
                        {found->second.file, found->second.workKey, problem.code, problem.detail});
                }
            }
            for (const ProblemRow& row : before) {
                if (row.code == kSameWork) {
                    after.push_back(row);
                }
            }
            if (RewriteProblems(filePath, before, after)) {
                const QString file = found != wanted.end() ? found->second.file : before[0].file;
                changed.push_back({filePath, file, std::nullopt, AsProblems(after)});
            }
        }
        Commit();
        return changed;
    } catch (const DatabaseError&) {
        Rollback();
        throw;
    }
}
