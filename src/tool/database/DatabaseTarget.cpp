#include "DatabaseTarget.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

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

}  // namespace

void Execute(const QSqlDatabase& database, const DatabaseTarget& target, const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        throw DatabaseError{WithoutPassword(target, query.lastError().text())};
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
#ifdef Q_OS_WIN
        // The drivers travel with the program, in its folder: a missing one is a damaged copy.
        throw DatabaseError{
            QStringLiteral("нет драйвера базы данных %1 (файлы %2 в папке "
                           "программы); установите программу заново")
                .arg(driver, postgres ? QStringLiteral("sqldrivers\\qsqlpsql.dll и libpq.dll")
                                      : QStringLiteral("sqldrivers\\qsqlite.dll"))};
#else
        throw DatabaseError{
            QStringLiteral("нет драйвера базы данных %1 (пакет libqt6sql6-%2)")
                .arg(driver, postgres ? QStringLiteral("psql") : QStringLiteral("sqlite"))};
#endif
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
        // Another import of the same file waits for its transaction instead of failing.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    }
    if (!database.open()) {
        throw DatabaseError{WithoutPassword(target, database.lastError().text())};
    }
    if (postgres) {
        // A commit need not wait for the disk: a server crash may lose the last works, never
        // leave one half written, and the next import writes them again.
        Execute(database, target, QStringLiteral("SET synchronous_commit = off"));
        Execute(database, target, QStringLiteral("SET client_min_messages = warning"));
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
