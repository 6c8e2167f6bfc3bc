#include "DatabaseTarget.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "DatabaseMessages.h"
#include "SqliteHandle.h"
#include "SqliteWaiting.h"
#include "ToolCommands.h"

namespace {

// A value of a libpq connection string in single quotes, with \ and ' escaped.
QString Quoted(QString value) {
    // Backslashes must be doubled before the apostrophes are escaped; the other way round, the
    // backslash added for an apostrophe would itself be doubled and the apostrophe would end the
    // value. In this order a'b becomes 'a\'b'.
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
    // -1 stands for no port given; the driver then leaves it out and libpq applies its default.
    target.port = url.port(-1);
    target.user = url.userName(QUrl::FullyDecoded);
    target.password = url.password(QUrl::FullyDecoded);
    // The path begins with the slash that separates it from the server, so "/dbname" gives
    // "dbname" and an absent path gives an empty name.
    target.database = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    // A name goes into the connection string without quotes, where a blank or "=" would start
    // another setting, so only small letters and underscores are accepted.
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
    // The URI can hold a password in two places, before the host and as a parameter, and both are
    // removed from the form that messages show.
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

QSqlQuery Select(const QSqlDatabase& database, const DatabaseTarget& target,
                 const QString& statement) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        throw StatementError(target, query.lastError());
    }
    return query;
}

// The scheme is compared exactly, in small letters and with both slashes; anything else that is
// not empty is taken as a file name, and whether it can be opened shows only in OpenDatabase.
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
    // Replacing an empty string would put *** between all the characters of the message, hence the
    // check.
    if (!target.password.isEmpty()) {
        text.replace(target.password, QStringLiteral("***"));
    }
    // Trimming comes first so that a final line break does not leave a trailing "; ". The message
    // "a\nb\n" becomes "a; b" and fits on one line.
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
        // Another connection holding the file (another import, another program) is waited for,
        // and a long wait is said and given up.
        SqliteWaiting::Install(SqliteHandle(database), target.shown);
        // A new file gets SQLite's largest pages (an existing one keeps its own): a passport's
        // picture then fits in its row's page instead of a chain of small ones.
        Execute(database, target, QStringLiteral("PRAGMA page_size = 65536"));
        // A commit returns once it is on the disk: the rollback journal is synced before the file
        // is changed, the file before the journal is emptied, and the emptied journal too.
        Execute(database, target, QStringLiteral("PRAGMA synchronous = FULL"));
        // 16 MB of pages (the default is 2 MB) keep the upper levels of the indexes that lead
        // with the work key, which every batch of works touches all over. More does not pay: the
        // leaves a batch changes are written at its commit anyway, and 48 or 192 MB made an
        // import of 50,000 passports no faster, only larger.
        Execute(database, target, QStringLiteral("PRAGMA cache_size = -16384"));
        Execute(database, target, QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return database;
}

void CloseDatabase(const QString& connectionName) {
    {
        // The false keeps Qt from opening a closed connection just to close it. The block ends the
        // life of this handle before removeDatabase; a caller must likewise have let go of its own
        // copies.
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
