#include "SiteDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "DatabaseMessages.h"
#include "ReadingDatabase.h"

namespace {

QVariant SingleValue(QSqlDatabase& database, const DatabaseTarget& target,
                     const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        throw StatementError(target, query.lastError());
    }
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace

QSqlDatabase OpenSiteDatabase(const DatabaseTarget& target, const QString& connectionName) {
    // Every reader of the database opens it one way: read-only, and only when it is ewz's.
    QSqlDatabase database = OpenForReading(target, connectionName);
    // One snapshot for every query of the site, also while an import writes.
    SingleValue(database, target,
                target.IsPostgreSQL()
                    ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                    : QStringLiteral("BEGIN"));
    // The site reads the files of version 3; older tables are brought up to it by an import.
    const QVariant version =
        SingleValue(database, target, QStringLiteral("SELECT max(version) FROM schema_version"));
    if (version.toInt() < kSiteSchemaVersion) {
        throw DatabaseError{
            QStringLiteral("таблицы базы «%1» версии %2, а сайт читает версию %3; ewz import "
                           "этой версии обновит их")
                .arg(target.shown, version.toString(), QString::number(kSiteSchemaVersion))};
    }
    return database;
}
