#include "Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "DatabaseMessages.h"

namespace {

// Column types that the two databases name differently.
struct Types {
    QString blob;
    QString boolean;
    QString bigint;
    QString timestamp;
};

// The SHA-256 of the registry that the file's problems were found with, empty when none was
// given; NULL for works of the first version of the tables, which did not note it.
const QString kRegistryColumn = QStringLiteral("registry_sha256 TEXT");

QStringList CreateStatements(const Types& t) {
    return {
        QStringLiteral("CREATE TABLE works ("
                       "work_key TEXT PRIMARY KEY, "
                       "file TEXT NOT NULL, "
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
            .arg(t.blob, t.boolean, t.bigint, t.timestamp, kRegistryColumn + QStringLiteral(", ")),
        QStringLiteral("CREATE INDEX works_file ON works (file)"),
        QStringLiteral("CREATE TABLE work_sections ("
                       "work_key TEXT NOT NULL REFERENCES works (work_key) ON DELETE CASCADE, "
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
                       "work_key TEXT NOT NULL REFERENCES works (work_key) ON DELETE CASCADE, "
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
        // work_key is NULL for a file that is no passport; a same-work row of an older file names
        // the work that is kept.
        QStringLiteral("CREATE TABLE problems ("
                       "file TEXT NOT NULL, "
                       "position INTEGER NOT NULL, "
                       "work_key TEXT, "
                       "code TEXT NOT NULL, "
                       "message TEXT NOT NULL, "
                       "PRIMARY KEY (file, position))"),
        QStringLiteral("CREATE INDEX problems_work ON problems (work_key)"),
        QStringLiteral("CREATE INDEX problems_code ON problems (code)"),
    };
}

class Statements {
public:
    Statements(QSqlDatabase& database, const DatabaseTarget& target)
        : m_database(database), m_target(target) {}

    QSqlQuery Run(const QString& statement) {
        QSqlQuery query(m_database);
        if (!query.exec(statement)) {
            throw StatementError(m_target, query.lastError());
        }
        return query;
    }

private:
    QSqlDatabase& m_database;
    const DatabaseTarget& m_target;
};

// Any constant will do: imports of this program meet at it while they create the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7465293001)";

}  // namespace

void EnsureSchema(QSqlDatabase& database, const DatabaseTarget& target) {
    Statements sql(database, target);
    const bool postgres = target.IsPostgreSQL();
    sql.Run(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (postgres) {
            sql.Run(QLatin1String(kSchemaLock));
        }
        sql.Run(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
        QSqlQuery version = sql.Run(QStringLiteral("SELECT max(version) FROM schema_version"));
        const QVariant found = version.next() ? version.value(0) : QVariant();
        version.finish();
        if (found.isNull()) {
            const Types types = postgres
                                    ? Types{QStringLiteral("BYTEA"), QStringLiteral("BOOLEAN"),
                                            QStringLiteral("BIGINT"), QStringLiteral("TIMESTAMPTZ")}
                                    : Types{QStringLiteral("BLOB"), QStringLiteral("INTEGER"),
                                            QStringLiteral("INTEGER"), QStringLiteral("TEXT")};
            for (const QString& statement : CreateStatements(types)) {
                sql.Run(statement);
            }
            sql.Run(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)")
                        .arg(kSchemaVersion));
        } else if (found.toInt() == 1) {
            sql.Run(QStringLiteral("ALTER TABLE works ADD COLUMN ") + kRegistryColumn);
            sql.Run(QStringLiteral("UPDATE schema_version SET version = %1").arg(kSchemaVersion));
        } else if (found.toInt() != kSchemaVersion) {
            throw UnknownSchemaVersion(target, found.toInt());
        }
        sql.Run(QStringLiteral("COMMIT"));
    } catch (const DatabaseError&) {
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
