/*
 * Judges whether a database is empty, ewz's own, another program's or of a version this program
 * does not know, and turns that judgment into a refusal. ReadContents lists the tables first and
 * asks for a version only where a schema_version table exists, so an empty or plainly foreign
 * database costs one query. RequireOurs works from the finished result and queries nothing itself;
 * its caller decides whether an empty database will do.
 */
#include "DatabaseContents.h"

#include <QSqlQuery>
#include <QVariant>

#include "DatabaseMessages.h"
#include "Schema.h"

namespace {

QStringList TableNames(const QSqlDatabase& database, const DatabaseTarget& target) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Views count as well as tables, so a database holding nothing but one view is not taken for
    // empty. SQLite's own sqlite_ tables are left out; the underscore is escaped because LIKE
    // would otherwise let it match any character.
    const QString statement =
        target.IsPostgreSQL()
            ? QStringLiteral(
                  "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                  "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind "
                  "IN ('r', 'p', 'v', 'm', 'f') ORDER BY c.relname COLLATE \"C\"")
            : QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND "
                  "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    if (!query.exec(statement)) {
        throw StatementError(target, query.lastError());
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    return names;
}

// The version in schema_version, 0 when the table is not one of ours (no such column, no row).
int StoredVersion(const QSqlDatabase& database) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !query.next()) {
        return 0;
    }
    return query.value(0).isNull() ? 0 : query.value(0).toInt();
}

}  // namespace

DatabaseContents ReadContents(const QSqlDatabase& database, const DatabaseTarget& target) {
    DatabaseContents contents;
    contents.tables = TableNames(database, target);
    if (contents.tables.isEmpty()) {
        return contents;
    }
    // Foreign until proved otherwise: a schema_version that yields 0, or a version of 1 or more
    // without a works table, leaves it so.
    contents.kind = DatabaseContents::Kind::Foreign;
    if (!contents.tables.contains(QLatin1String("schema_version"))) {
        return contents;
    }
    contents.version = StoredVersion(database);
    if (contents.version > kSchemaVersion || contents.version < 0) {
        contents.kind = DatabaseContents::Kind::UnknownVersion;
    } else if (contents.version >= 1 && contents.tables.contains(QLatin1String("works"))) {
        contents.kind = DatabaseContents::Kind::Ours;
    }
    return contents;
}

void RequireOurs(const DatabaseContents& contents, const DatabaseTarget& target,
                 bool emptyAllowed) {
    switch (contents.kind) {
        case DatabaseContents::Kind::Ours:
            return;
        case DatabaseContents::Kind::Empty:
            if (emptyAllowed) {
                return;
            }
            throw NoTables(target);
        case DatabaseContents::Kind::UnknownVersion:
            throw UnknownSchemaVersion(target, contents.version);
        case DatabaseContents::Kind::Foreign:
            break;
    }
    // A few names say enough of what the database is.
    constexpr qsizetype kShown = 5;
    // Seven tables a to g are shown as "a, b, c, d, e, …"; exactly five are shown without the
    // ellipsis.
    QStringList shown = contents.tables.mid(0, kShown);
    if (contents.tables.size() > kShown) {
        shown << QStringLiteral("…");
    }
    throw ForeignDatabase(target, shown.join(QStringLiteral(", ")));
}
