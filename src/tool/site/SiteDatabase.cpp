#include "SiteDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QVariant SingleValue(QSqlDatabase& database, const DatabaseTarget& target,
                     const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        throw DatabaseError{WithoutPassword(target, query.lastError().text())};
    }
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace

QSqlDatabase OpenSiteDatabase(const DatabaseTarget& target, const QString& connectionName) {
    const bool postgres = target.IsPostgreSQL();
    if (!postgres && !QFileInfo(target.file).isFile()) {
        throw DatabaseError{QStringLiteral("файла базы нет")};
    }
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, connectionName);
    if (!database.isValid()) {
        throw DatabaseError{
            QStringLiteral("нет драйвера базы данных %1 (пакет libqt6sql6-%2)")
                .arg(driver, postgres ? QStringLiteral("psql") : QStringLiteral("sqlite"))};
    }
    if (postgres) {
        database.setHostName(target.host);
        database.setPort(target.port);
        database.setDatabaseName(target.database);
        database.setUserName(target.user);
        database.setPassword(target.password);
        database.setConnectOptions(target.connectOptions);
    } else {
        database.setDatabaseName(target.file);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=60000"));
    }
    if (!database.open()) {
        throw DatabaseError{WithoutPassword(target, database.lastError().text())};
    }
    // One snapshot for every query of the site, also while an import writes.
    SingleValue(database, target,
                postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                         : QStringLiteral("BEGIN"));
    const QString hasTable =
        postgres ? QStringLiteral(
                       "SELECT count(*) FROM information_schema.tables WHERE "
                       "table_schema = current_schema() AND table_name = "
                       "'schema_version'")
                 : QStringLiteral(
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                       "name = 'schema_version'");
    if (SingleValue(database, target, hasTable).toInt() == 0) {
        throw DatabaseError{QStringLiteral("в ней нет таблиц ewz import")};
    }
    const QVariant version =
        SingleValue(database, target, QStringLiteral("SELECT max(version) FROM schema_version"));
    if (version.toInt() != kSiteSchemaVersion) {
        const bool older = version.toInt() < kSiteSchemaVersion;
        throw DatabaseError{
            QStringLiteral("таблицы версии %1, а эта программа читает версию %2: %3")
                .arg(version.isNull() ? QStringLiteral("—") : version.toString(),
                     QString::number(kSiteSchemaVersion),
                     older ? QStringLiteral("ewz import этой версии обновит их")
                           : QStringLiteral("нужна более новая версия ewz"))};
    }
    return database;
}
