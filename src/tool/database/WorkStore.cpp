/*
 * Saves one import item at a time, each in its own transaction. Save repeats SaveOnce while
 * PostgreSQL reports a passing conflict; SaveOnce takes the locks, compares the item with the
 * stored work, writes or keeps it, and replaces the file's problems before the commit. Run and
 * Exec carry each failure out as a DatabaseError and leave in m_retryable whether another try
 * makes sense. The prepared queries are shared by all of these steps, so a store does one save at
 * a time.
 */
#include "WorkStore.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <tuple>

#include "WorkRows.h"

namespace {

// Tries in all, the first included.
constexpr int kAttempts = 5;

// SQLSTATEs after which PostgreSQL's transaction is worth running again: a deadlock, a
// serialization failure, and a key that another import wrote first.
bool WorthRetrying(const QString& state) {
    return state == QLatin1String("40P01") || state == QLatin1String("40001") ||
           state == QLatin1String("23505");
}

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

// What the database holds for the item's work key, as far as the choice between the two passports
// needs it.
struct Existing {
    QString file;
    qint64 stored = 0;
    qint64 modifiedMs = 0;
    QByteArray sha256;
};

// On a full tie the passport at hand wins: it is what the file holds now.
bool IsNewer(const ImportItem& item, const Existing& stored) {
    // Later fields count only when the earlier ones are equal: with the same stored time, a file
    // modified at 5 loses to one modified at 7. The file name comes last, so the winner between
    // two different files does not depend on which is imported first.
    return std::tuple(item.input->storedUnixTime, item.modifiedMs, item.file) >=
           std::tuple(stored.stored, stored.modifiedMs, stored.file);
}

// The code must stay the one that the deleteSameWork statement looks for, or old notes would pile
// up.
ToolProblem SameWork(const QString& text, const QString& otherFile) {
    return {QStringLiteral("same-work"), text.arg(otherFile)};
}

}  // namespace

// The statements are prepared once per connection and only bound anew for each item. They belong
// to that connection and must be destroyed before it is closed.
struct WorkStore::Queries {
    explicit Queries(const QSqlDatabase& database)
        : selectWork(database),
          insertWork(database),
          insertSection(database),
          insertPerson(database),
          deleteSections(database),
          deletePeople(database),
          deleteWork(database),
          deleteProblems(database),
          deleteSameWork(database),
          nextProblem(database),
          insertProblem(database),
          lock(database),
          lockTwo(database) {}

    QSqlQuery selectWork;
    QSqlQuery insertWork;
    QSqlQuery insertSection;
    QSqlQuery insertPerson;
    QSqlQuery deleteSections;
    QSqlQuery deletePeople;
    QSqlQuery deleteWork;
    QSqlQuery deleteProblems;
    QSqlQuery deleteSameWork;
    QSqlQuery nextProblem;
    QSqlQuery insertProblem;
    QSqlQuery lock;
    QSqlQuery lockTwo;  // a work's and its file's, in one round trip
};

// m_queries is built from m_database, so the connection has to be open by then.
WorkStore::WorkStore(const DatabaseTarget& target, const QString& connectionName)
    : m_target(target),
      m_connectionName(connectionName),
      m_database(OpenDatabase(target, connectionName)),
      m_queries(std::make_unique<Queries>(m_database)) {
    Queries& q = *m_queries;
    const std::pair<QSqlQuery*, QString> statements[] = {
        {&q.selectWork, QStringLiteral("SELECT work_key, file, stored, file_modified, "
                                       "source_sha256 FROM works WHERE work_key = ? OR file = ?")},
        {&q.insertWork, InsertWorkStatement()},
        {&q.insertSection, InsertSectionStatement()},
        {&q.insertPerson, InsertPersonStatement()},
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
        // SQLite has no advisory locks, and preparing these would fail there. Both queries stay
        // unprepared, so Lock may be called for PostgreSQL only; SQLite relies on BEGIN IMMEDIATE
        // instead.
        if ((query == &q.lock || query == &q.lockTwo) && !m_target.IsPostgreSQL()) {
            continue;
        }
        if (!query->prepare(statement)) {
            throw DatabaseError{WithoutPassword(m_target, query->lastError().text())};
        }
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
        // Cleared for each try, so that a mark left by an earlier failure does not decide about
        // this one.
        m_retryable = false;
        try {
            return SaveOnce(item);
        } catch (const DatabaseError&) {
            // PostgreSQL refuses further statements in a failed transaction until it is rolled
            // back, so this comes before the next try. Its own result is ignored to keep the first
            // error.
            QSqlQuery(m_database).exec(QStringLiteral("ROLLBACK"));
            if (!m_retryable || attempt == kAttempts) {
                throw;
            }
        }
    }
}

void WorkStore::Run(QSqlQuery& query) {
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // The PostgreSQL driver gives the SQLSTATE as its native code. SQLite failures are not
        // marked, so Save throws them at the first try.
        m_retryable = m_target.IsPostgreSQL() && WorthRetrying(error.nativeErrorCode());
        throw DatabaseError{WithoutPassword(m_target, error.text())};
    }
}

void WorkStore::Exec(const QString& statement) {
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        const QSqlError error = query.lastError();
        m_retryable = m_target.IsPostgreSQL() && WorthRetrying(error.nativeErrorCode());
        throw DatabaseError{WithoutPassword(m_target, error.text())};
    }
}

// Imports that write the same work or the same file's problems wait for each other; the locks are
// taken in one order, so that two imports never wait for each other both.
void WorkStore::Lock(const QStringList& names) {
    std::vector<qint64> numbers;
    for (const QString& name : names) {
        numbers.push_back(LockNumber(name));
    }
    // Sorting gives the common order, whatever order the names came in. Equal numbers are merged,
    // so a pair of names with one number takes a single lock.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // The select list is evaluated from left to right, so two locks keep their order.
    QSqlQuery& query = numbers.size() == 2 ? m_queries->lockTwo : m_queries->lock;
    // i moves on inside the inner loop. Two numbers fill both slots of lockTwo in one pass; any
    // other count goes through lock, one number a pass.
    for (std::size_t i = 0; i < numbers.size();) {
        for (int slot = 0; slot < (&query == &m_queries->lockTwo ? 2 : 1); ++slot) {
            query.bindValue(slot, numbers[i++]);
        }
        Run(query);
        query.finish();
    }
}

StoredItem WorkStore::SaveOnce(const ImportItem& item) {
    Queries& q = *m_queries;
    Exec(m_target.IsPostgreSQL() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    if (m_target.IsPostgreSQL()) {
        Lock({QStringLiteral("file:") + item.file, QStringLiteral("work:") + item.workKey});
    }
    StoredItem stored;
    std::vector<ToolProblem> problems = item.problems;
    // The file is no passport: its problems are stored without a work and the outcome stays
    // NotImported. Rows in works are not touched on this path.
    if (item.workKey.isEmpty()) {
        WriteProblems(item.file, QString(), problems);
        Exec(QStringLiteral("COMMIT"));
        return stored;
    }
    // The stored work of this key, and the works written from the file's earlier bytes, which are
    // gone from it now that it holds this passport.
    q.selectWork.bindValue(0, item.workKey);
    q.selectWork.bindValue(1, item.file);
    Run(q.selectWork);
    std::optional<Existing> existing;
    QStringList earlier;
    // The select matches by key or by file, so it can return both the item's own work and others.
    // If the file held work A and now holds B, the row of A goes to earlier. The keys are
    // collected first and deleted after finish(), not while the select is still being read.
    while (q.selectWork.next()) {
        const QString key = q.selectWork.value(0).toString();
        if (key != item.workKey) {
            earlier << key;
            continue;
        }
        existing = Existing{q.selectWork.value(1).toString(), q.selectWork.value(2).toLongLong(),
                            q.selectWork.value(3).toLongLong(),
                            q.selectWork.value(4).toString().toLatin1()};
    }
    q.selectWork.finish();
    for (const QString& key : earlier) {
        DeleteWork(key);
    }

    if (!existing) {
        WriteWork(item);
        // A file that used to hold another work counts as Replaced, even though this key is new to
        // the database.
        stored.outcome = earlier.isEmpty() ? ImportOutcome::Added : ImportOutcome::Replaced;
    } else if (existing->sha256 == item.sourceSha256) {
        // The stored row stays as it is, file name included, even when the same bytes now come
        // from another file.
        stored.outcome = ImportOutcome::Unchanged;
    } else if (IsNewer(item, *existing)) {
        // The key is the primary key of works, so the old row must go before the new one can be
        // inserted.
        DeleteWork(item.workKey);
        WriteWork(item);
        stored.outcome = ImportOutcome::Replaced;
        // When the file is the same, WriteProblems below rewrites its problems, so no note is
        // needed.
        if (existing->file != item.file) {
            MarkDisplaced(existing->file, item.workKey, item.file);
        }
    } else {
        // The stored work is left alone. The note goes into the local copy of the problems, so it
        // is written with the file's own ones.
        stored.outcome = ImportOutcome::Older;
        stored.keptFile = existing->file;
        problems.push_back(SameWork(
            QStringLiteral("в базе более новый паспорт той же работы (название и авторы): «%1»"),
            existing->file));
    }
    WriteProblems(item.file, item.workKey, problems);
    Exec(QStringLiteral("COMMIT"));
    return stored;
}

void WorkStore::WriteWork(const ImportItem& item) {
    Queries& q = *m_queries;
    // The works row comes first, because sections and people refer to its key.
    BindWork(q.insertWork, item);
    Run(q.insertWork);
    const PassportDocumentInput& input = *item.input;
    int position = 0;
    for (const int id : input.subjectIds) {
        // An id of 0 is an empty slot and takes no position: ids 7, 0, 12 are stored at positions
        // 1 and 2.
        if (id != 0) {
            BindSection(q.insertSection, item, ++position, id);
            Run(q.insertSection);
        }
    }
    for (std::size_t i = 0; i < input.authors.size(); ++i) {
        BindPerson(q.insertPerson, item, input.authors[i], false, int(i) + 1, false);
        Run(q.insertPerson);
    }
    for (std::size_t i = 0; i < input.teachers.size(); ++i) {
        // The invoice mark goes to the teacher at leaderIndex; an index outside the list marks
        // nobody. Authors are bound with false.
        BindPerson(q.insertPerson, item, input.teachers[i], true, int(i) + 1,
                   int(i) == input.leaderIndex);
        Run(q.insertPerson);
    }
}

void WorkStore::DeleteWork(const QString& workKey) {
    Queries& q = *m_queries;
    // The dependent rows go first, so this does not count on the cascade, which SQLite follows
    // only when foreign keys are switched on. Problems are left to the callers.
    for (QSqlQuery* query : {&q.deleteSections, &q.deletePeople, &q.deleteWork}) {
        query->bindValue(0, workKey);
        Run(*query);
    }
}

// A file's problems are replaced on each import of it, never repeated.
void WorkStore::WriteProblems(const QString& file, const QString& workKey,
                              const std::vector<ToolProblem>& problems) {
    Queries& q = *m_queries;
    // Deleting first frees the (file, position) keys for numbering from 1 again. An empty list
    // thus leaves the file with no problems.
    q.deleteProblems.bindValue(0, file);
    Run(q.deleteProblems);
    int position = 0;
    for (const ToolProblem& problem : problems) {
        q.insertProblem.bindValue(0, file);
        q.insertProblem.bindValue(1, ++position);
        q.insertProblem.bindValue(2, workKey.isEmpty() ? NullText() : QVariant(workKey));
        q.insertProblem.bindValue(3, problem.code);
        q.insertProblem.bindValue(4, problem.detail);
        Run(q.insertProblem);
    }
}

// The file whose passport a newer one replaced is told so among its problems, as it would be had
// it come second.
void WorkStore::MarkDisplaced(const QString& file, const QString& workKey,
                              const QString& newerFile) {
    Queries& q = *m_queries;
    if (m_target.IsPostgreSQL()) {
        // Taken on top of the locks SaveOnce already holds, and so outside their sorted order. If
        // PostgreSQL breaks the wait off as a deadlock, Run marks it for retrying and Save starts
        // again.
        Lock({QStringLiteral("file:") + file});
    }
    // Removes an earlier note of this kind, so that the file names only the latest passport that
    // displaced it; its other problems stay.
    q.deleteSameWork.bindValue(0, file);
    Run(q.deleteSameWork);
    // Gaps are not filled: after 2 is deleted from 1, 2, 3 the new row gets 4. With no rows left,
    // coalesce makes it 1.
    q.nextProblem.bindValue(0, file);
    Run(q.nextProblem);
    const int position = q.nextProblem.next() ? q.nextProblem.value(0).toInt() : 1;
    q.nextProblem.finish();
    const ToolProblem problem = SameWork(
        QStringLiteral("в базе более новый паспорт той же работы (название и авторы): «%1»"),
        newerFile);
    q.insertProblem.bindValue(0, file);
    q.insertProblem.bindValue(1, position);
    q.insertProblem.bindValue(2, workKey);
    q.insertProblem.bindValue(3, problem.code);
    q.insertProblem.bindValue(4, problem.detail);
    Run(q.insertProblem);
}
