/*
 * Brings the tables of a database to kSchemaVersion in one transaction, so that a failure partway
 * leaves the database as it was. EnsureSchema takes a lock first, then reads the version and
 * either creates everything, upgrades step by step or refuses. The statements are built as text
 * with the column types of the target filled in, and the same text serves new databases and
 * upgraded ones where both need a table. Every statement after that goes through one helper that
 * turns a failure into an exception, which is what triggers the rollback.
 */
#include "Schema.h"

#include <QDir>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "DatabaseMessages.h"
#include "StoredPaths.h"

namespace {

// Column types that the two databases name differently.
struct Types {
    QString blob;
    // SQLite has no boolean type of its own, so there the flags are the integers 0 and 1.
    QString boolean;
    QString bigint;
    // SQLite keeps CURRENT_TIMESTAMP as text, in UTC.
    QString timestamp;
};

// The SHA-256 of the registry that the file's problems were found with, empty when none was
// given; NULL for works of the first version of the tables, which did not note it.
const QString kRegistryColumn = QStringLiteral("registry_sha256 TEXT");

// The placeholders are filled by number, not by place: %2 stands before %1, and %3 is used twice.
// In an upgraded database, file_path and perhaps registry_sha256 stand at the table's end, because
// ADD COLUMN appends; statements on works have to name their columns.
QString WorksStatement(const Types& t) {
    return QStringLiteral(
               "CREATE TABLE works ("
               "work_key TEXT PRIMARY KEY, "
               "file TEXT NOT NULL, "
               "file_path TEXT, "
               "title TEXT NOT NULL, "
               "description TEXT NOT NULL, "
               "tech_request TEXT NOT NULL, "
               "manual TEXT NOT NULL, "
               "post_index TEXT NOT NULL, "
               "post_address TEXT NOT NULL, "
               "phone TEXT NOT NULL, "
               "email TEXT NOT NULL, "
               "picture_present %2 NOT NULL, "
               "picture %1, "
               "picture_width INTEGER, "
               "picture_height INTEGER, "
               "picture_caption TEXT, "
               "notes TEXT NOT NULL, "
               "invoice_participant_id TEXT, "
               "school_year_id INTEGER NOT NULL, "
               "stored %3 NOT NULL, "
               "file_modified %3 NOT NULL, "
               "source_sha256 TEXT NOT NULL, "
               "%5"
               "imported_at %4 NOT NULL DEFAULT CURRENT_TIMESTAMP)")
        .arg(t.blob, t.boolean, t.bigint, t.timestamp, kRegistryColumn + QStringLiteral(", "));
}

// Every file an import has seen, by its real path: what it held then. A work's older copies are
// here too, so that the work follows whichever file holds it best, in any order of imports.
QString FilesStatement(const Types& t) {
    // Here %1 is the big integer, not the blob as in WorksStatement. work_key has no foreign key,
    // so a row can name no work at all and isn't removed along with a work.
    return QStringLiteral(
               "CREATE TABLE files ("
               "file_path TEXT PRIMARY KEY, "
               "file TEXT NOT NULL, "
               "work_key TEXT, "
               "stored %1, "
               "file_modified %1 NOT NULL, "
               "source_sha256 TEXT NOT NULL, "
               "registry_sha256 TEXT, "
               "clean %2 NOT NULL, "
               "imported_at %3 NOT NULL DEFAULT CURRENT_TIMESTAMP)")
        .arg(t.bigint, t.boolean, t.timestamp);
}

// work_key is NULL for a file that is no passport; a same-work row of an older file names the
// work that is kept.
const QString kProblemsStatement = QStringLiteral(
    "CREATE TABLE problems ("
    "file TEXT NOT NULL, "
    "file_path TEXT NOT NULL, "
    "position INTEGER NOT NULL, "
    "work_key TEXT, "
    "code TEXT NOT NULL, "
    "message TEXT NOT NULL, "
    "PRIMARY KEY (file_path, position))");

// Kept apart from the other indexes because the upgrade in AddFilesTables creates these too, once
// file_path exists and problems has its new form.
const QStringList kLaterIndexes = {
    // It holds what the import asks of a work's file, so that it never reads the works' rows,
    // pictures and all, to find it.
    QStringLiteral("CREATE INDEX works_file_path ON works (file_path, work_key)"),
    QStringLiteral("CREATE INDEX files_work ON files (work_key)"),
    QStringLiteral("CREATE INDEX problems_work ON problems (work_key)"),
    QStringLiteral("CREATE INDEX problems_code ON problems (code)"),
};

// The order matters: works comes before the tables that reference it, and each index after its
// table.
QStringList CreateStatements(const Types& t) {
    return QStringList{
               WorksStatement(t),
               QStringLiteral("CREATE INDEX works_file ON works (file)"),
               QStringLiteral("CREATE TABLE work_sections ("
                              "work_key TEXT NOT NULL REFERENCES works (work_key) ON DELETE "
                              "CASCADE, "
                              "position INTEGER NOT NULL CHECK (position BETWEEN 1 AND 5), "
                              "section_id INTEGER NOT NULL, "
                              "title TEXT NOT NULL, "
                              "language_russian %1, "
                              "language_english %1, "
                              "language_german %1, "
                              "language_other TEXT, "
                              "PRIMARY KEY (work_key, position))")
                   .arg(t.boolean),
               QStringLiteral("CREATE INDEX work_sections_section ON work_sections (section_id)"),
               QStringLiteral("CREATE TABLE people ("
                              "work_key TEXT NOT NULL REFERENCES works (work_key) ON DELETE "
                              "CASCADE, "
                              "role TEXT NOT NULL CHECK (role IN ('author', 'teacher')), "
                              "position INTEGER NOT NULL CHECK (position >= 1), "
                              "participant_id TEXT NOT NULL, "
                              "surname TEXT NOT NULL, "
                              "name TEXT NOT NULL, "
                              "patronymic TEXT NOT NULL, "
                              "invoice %1 NOT NULL, "
                              "PRIMARY KEY (work_key, role, position))")
                   .arg(t.boolean),
               QStringLiteral("CREATE INDEX people_participant ON people (participant_id)"),
               FilesStatement(t),
               kProblemsStatement,
           } +
           kLaterIndexes;
}

// Runs statements on one connection and throws when one fails. It keeps references only, so the
// database and the target must outlive it.
class Statements {
public:
    Statements(QSqlDatabase& database, const DatabaseTarget& target)
        : m_database(database), m_target(target) {}

    QSqlQuery Run(const QString& statement, const QVariantList& values = {}) {
        QSqlQuery query(m_database);
        // Has to be set before the statement runs; the rows can then be read once, from first to
        // last, without being cached.
        query.setForwardOnly(true);
        // Without values the statement is executed directly. With them, a failed prepare skips the
        // binding, so lastError still tells what went wrong in the prepare.
        const bool done = values.isEmpty() ? query.exec(statement)
                                           : query.prepare(statement) && Bound(query, values);
        if (!done) {
            throw StatementError(m_target, query.lastError());
        }
        return query;
    }

private:
    static bool Bound(QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) {
            // Positions count from 0, in the order of the question marks in the statement.
            query.bindValue(i, values[i]);
        }
        return query.exec();
    }

    QSqlDatabase& m_database;
    const DatabaseTarget& m_target;
};

// Any constant will do: imports of this program meet at it while they create the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7465293001)";

Types TypesOf(const DatabaseTarget& target) {
    // The values follow the order of the fields in Types: blob, boolean, bigint, timestamp.
    return target.IsPostgreSQL() ? Types{QStringLiteral("BYTEA"), QStringLiteral("BOOLEAN"),
                                         QStringLiteral("BIGINT"), QStringLiteral("TIMESTAMPTZ")}
                                 : Types{QStringLiteral("BLOB"), QStringLiteral("INTEGER"),
                                         QStringLiteral("INTEGER"), QStringLiteral("TEXT")};
}

// Tables of version 2 named a file as it was typed. Each name is taken as the import that runs
// now would reach it from here, the likeliest place of the committee's folder; the files are
// then known by their real paths, older copies and files that are no passports among them.
void AddFilesTables(Statements& sql, const DatabaseTarget& target) {
    const Types types = TypesOf(target);
    // PostgreSQL takes no integer for a boolean column in an INSERT, so the literal differs by
    // database.
    const QString no = target.IsPostgreSQL() ? QStringLiteral("false") : QStringLiteral("0");
    sql.Run(QStringLiteral("ALTER TABLE works ADD COLUMN file_path TEXT"));
    sql.Run(FilesStatement(types));
    QString problems = kProblemsStatement;
    // The new table gets a passing name, because the old problems table is still read below. The
    // replacement changes the local copy only.
    sql.Run(problems.replace(QStringLiteral("TABLE problems"), QStringLiteral("TABLE problems_3")));

    QMap<QString, QString> stored;  // a name as typed, its stored path
    // Both tables are asked, since a file that gave no work is named only in problems.
    for (const QString& table : {QStringLiteral("works"), QStringLiteral("problems")}) {
        QSqlQuery names = sql.Run(QStringLiteral("SELECT DISTINCT file FROM ") + table);
        while (names.next()) {
            const QString file = names.value(0).toString();
            // Two names can lead to one stored path, for example "a.doc" and "./a.doc" typed in
            // the same folder. That is why the inserts below allow for conflicts.
            stored.insert(file, StoredFilePath(QDir::fromNativeSeparators(file)));
        }
    }
    // Must come before the next insert, which copies file_path out of works.
    for (auto name = stored.cbegin(); name != stored.cend(); ++name) {
        sql.Run(QStringLiteral("UPDATE works SET file_path = ? WHERE file = ?"),
                {name.value(), name.key()});
    }
    // Works go in first, so that their full rows win over the sparse ones made from problems. A
    // file counts as clean when it has no problem of its own: same-work and same-person come from
    // comparing it with other files, so a work with just a same-person problem is clean. "WHERE
    // true" is there for SQLite, whose parser would otherwise take ON CONFLICT for the ON of a
    // join.
    sql.Run(QStringLiteral(
        "INSERT INTO files (file_path, file, work_key, stored, file_modified, source_sha256, "
        "registry_sha256, clean) SELECT file_path, file, work_key, stored, file_modified, "
        "source_sha256, registry_sha256, NOT EXISTS (SELECT 1 FROM problems p WHERE p.file = "
        "works.file AND p.code NOT IN ('same-work', 'same-person')) FROM works WHERE true "
        "ON CONFLICT (file_path) DO NOTHING"));
    for (auto name = stored.cbegin(); name != stored.cend(); ++name) {
        // Adds the files known only by their problems. An aggregate without GROUP BY gives one row
        // even when nothing matches, so HAVING drops the names that have no problems.
        // max(work_key) picks one key, or NULL when there is none. The old table holds no time or
        // checksum, so the NOT NULL columns get fillers, while stored and registry_sha256 stay
        // NULL.
        sql.Run(QStringLiteral("INSERT INTO files (file_path, file, work_key, file_modified, "
                               "source_sha256, clean) SELECT ?, ?, max(work_key), 0, '', %1 "
                               "FROM problems WHERE file = ? HAVING count(*) > 0 "
                               "ON CONFLICT (file_path) DO NOTHING")
                    .arg(no),
                {name.value(), name.key(), name.key()});
        // When two names share a path and a position, the row of the name that sorts first stays,
        // as QMap goes through its keys in order.
        sql.Run(QStringLiteral("INSERT INTO problems_3 (file, file_path, position, work_key, "
                               "code, message) SELECT file, ?, position, work_key, code, message "
                               "FROM problems WHERE file = ? ON CONFLICT DO NOTHING"),
                {name.value(), name.key()});
    }
    // Dropping the old table also drops its indexes, which frees their names for kLaterIndexes.
    // Those indexes name problems, so they wait for the rename.
    sql.Run(QStringLiteral("DROP TABLE problems"));
    sql.Run(QStringLiteral("ALTER TABLE problems_3 RENAME TO problems"));
    for (const QString& index : kLaterIndexes) {
        sql.Run(index);
    }
}

}  // namespace

void EnsureSchema(QSqlDatabase& database, const DatabaseTarget& target) {
    Statements sql(database, target);
    const bool postgres = target.IsPostgreSQL();
    // BEGIN IMMEDIATE takes SQLite's write lock at once. A second import waits here and then reads
    // the version that the first one committed, where a plain BEGIN would let both find no tables.
    sql.Run(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (postgres) {
            // Does the same for PostgreSQL. The lock lasts until the transaction ends, so no
            // unlock is needed on either way out.
            sql.Run(QLatin1String(kSchemaLock));
        }
        sql.Run(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
        QSqlQuery version = sql.Run(QStringLiteral("SELECT max(version) FROM schema_version"));
        // max() over an empty table gives one row holding NULL, which becomes 0: no tables yet.
        const QVariant found = version.next() ? version.value(0) : QVariant();
        // Ends the read before the tables change, because SQLite can refuse to drop a table while
        // a SELECT is still open on the connection.
        version.finish();
        const int number = found.isNull() ? 0 : found.toInt();
        if (number > kSchemaVersion || number < 0) {
            // Thrown inside the try, so the rollback also takes back a schema_version table
            // created just above.
            throw UnknownSchemaVersion(target, number);
        }
        if (number == 0) {
            for (const QString& statement : CreateStatements(TypesOf(target))) {
                sql.Run(statement);
            }
            sql.Run(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)")
                        .arg(kSchemaVersion));
        } else if (number < kSchemaVersion) {
            // The steps build on each other: version 1 goes through both, version 2 through the
            // second alone. This column must exist first, because AddFilesTables reads
            // registry_sha256 from works.
            if (number == 1) {
                sql.Run(QStringLiteral("ALTER TABLE works ADD COLUMN ") + kRegistryColumn);
            }
            if (number <= 2) {
                AddFilesTables(sql, target);
            }
            sql.Run(QStringLiteral("UPDATE schema_version SET version = %1").arg(kSchemaVersion));
        }
        sql.Run(QStringLiteral("COMMIT"));
    } catch (const DatabaseError&) {
        // Run on a query of its own, whose result is ignored: through sql.Run, a failing rollback
        // would throw and hide the first error.
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
