#include "DatabaseTarget.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "DatabaseMessages.h"
#include "ToolCommands.h"

namespace {

// A value of a libpq connection string in single quotes, with \ and ' escaped.
QString Quoted(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

DatabaseTarget ParsePostgreSqlUri(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const auto fail = [](const QString& why) {
        return UsageError{QStringLiteral("адрес базы PostgreSQL не годится: %1").arg(why)};
    };
    if (!url.isValid()) {
        throw fail(QStringLiteral("это не адрес вида postgresql://пользователь@сервер:порт/база"));
    }
    DatabaseTarget target;
    target.kind = DatabaseTarget::Kind::PostgreSQL;
    target.host = url.host(QUrl::FullyDecoded);
    target.port = url.port(-1);
    target.user = url.userName(QUrl::FullyDecoded);
    target.password = url.password(QUrl::FullyDecoded);
    target.database = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    static const QRegularExpression kOptionName(QStringLiteral("^[a-z_]+$"));
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("host")) {
            target.host = value;
        } else if (name == QLatin1String("port")) {
            bool number = false;
            target.port = value.toInt(&number);
            if (!number) {
                throw fail(QStringLiteral("порт «%1» не число").arg(value));
            }
        } else if (name == QLatin1String("user")) {
            target.user = value;
        } else if (name == QLatin1String("password")) {
            target.password = value;
        } else if (name == QLatin1String("dbname")) {
            target.database = value;
        } else if (!kOptionName.match(name).hasMatch() || value.contains(QLatin1Char(';'))) {
            // The driver joins its options with ";", so a value holding one cannot be passed.
            throw fail(QStringLiteral("параметр «%1» не поддерживается").arg(name));
        } else {
            options << name + QLatin1Char('=') + Quoted(value);
        }
    }
    target.connectOptions = options.join(QLatin1Char(';'));
    QUrl shown = url;
    shown.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    shown.setQuery(query);
    target.shown = shown.toDisplayString();
    return target;
}

// Other sessions see ewz's connections by name (pg_stat_activity), unless the URI names them.
QString WithApplicationName(const QString& options) {
    if (options.contains(QLatin1String("application_name="))) {
        return options;
    }
    const QString name = QStringLiteral("application_name='ewz'");
    return options.isEmpty() ? name : options + QLatin1Char(';') + name;
}

}  // namespace

void Execute(const QSqlDatabase& database, const DatabaseTarget& target, const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        throw StatementError(target, query.lastError());
    }
}

DatabaseTarget ParseDatabaseTarget(const QString& text) {
    if (text.startsWith(QLatin1String("postgresql://")) ||
        text.startsWith(QLatin1String("postgres://"))) {
        return ParsePostgreSqlUri(text);
    }
    if (text.isEmpty()) {
        throw UsageError{QStringLiteral("параметру «--db» нужно значение")};
    }
    DatabaseTarget target;
    target.file = text;
    target.shown = text;
    return target;
}

QString WithoutPassword(const DatabaseTarget& target, QString text) {
    if (!target.password.isEmpty()) {
        text.replace(target.password, QStringLiteral("***"));
    }
    return text.trimmed().replace(QLatin1Char('\n'), QStringLiteral("; "));
}

QSqlDatabase OpenDatabase(const DatabaseTarget& target, const QString& connectionName) {
    const bool postgres = target.IsPostgreSQL();
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, connectionName);
    if (!database.isValid()) {
        throw NoDriver(target);
    }
    if (postgres) {
        database.setHostName(target.host);
        database.setPort(target.port);
        database.setDatabaseName(target.database);
        database.setUserName(target.user);
        database.setPassword(target.password);
        database.setConnectOptions(WithApplicationName(target.connectOptions));
    } else {
        database.setDatabaseName(target.file);
        // Another import of the same file waits for its transaction instead of failing.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    }
    if (!database.open()) {
        throw OpenError(target, database.lastError());
    }
    if (postgres) {
        // A lock that another session holds (a member's psql in a transaction, a LOCK TABLE) is
        // waited for this long at a time, so that the import can say who holds it and go on
        // waiting (StorePool), instead of waiting without a word.
        Execute(database, target,
                QStringLiteral("SET lock_timeout = '%1s'").arg(kLockTimeoutSeconds));
        // The server's warnings would reach the terminal past Qt, through libpq's own printing.
        Execute(database, target, QStringLiteral("SET client_min_messages = error"));
    } else {
        // A new file gets SQLite's largest pages (an existing one keeps its own): a passport's
        // picture then fits in its row's page instead of a chain of small ones, and the log
        // takes a few large pages instead of many small ones, each written and synced apart.
        Execute(database, target, QStringLiteral("PRAGMA page_size = 65536"));
        // The write-ahead log keeps every transaction whole across a kill or a power cut; its
        // checkpoints' syncs are enough for that, and fewer, larger checkpoints cost less.
        Execute(database, target, QStringLiteral("PRAGMA journal_mode = WAL"));
        Execute(database, target, QStringLiteral("PRAGMA synchronous = NORMAL"));
        Execute(database, target, QStringLiteral("PRAGMA wal_autocheckpoint = 20000"));
        // 48 MB of pages (the default is 2 MB): the indexes that lead with the work key are
        // touched all over by every batch of works, and stay in memory until its commit instead
        // of being written out and read back in the middle of it.
        Execute(database, target, QStringLiteral("PRAGMA cache_size = -49152"));
        Execute(database, target, QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return database;
}

void CloseDatabase(const QString& connectionName) {
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
