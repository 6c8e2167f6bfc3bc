#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Where the committee's database is: an SQLite file (created when missing) or a PostgreSQL server
// named by a connection URI, postgresql://user@host:port/dbname or postgresql:///dbname?host=DIR.
struct DatabaseTarget {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString file;  // SQLite
    QString host;  // PostgreSQL: a host name, an address or the folder of a local socket
    int port = -1;
    QString database;
    QString user;
    QString password;        // from the URI only; libpq itself reads PGPASSWORD and ~/.pgpass
    QString connectOptions;  // further URI parameters, quoted for the driver
    QString shown;           // the target as messages name it: the URI without its password

    bool IsPostgreSQL() const { return kind == Kind::PostgreSQL; }
};

// Reads TARGET of --db. Throws UsageError for a URI that cannot be used.
DatabaseTarget ParseDatabaseTarget(const QString& text);

// A database that failed: its Russian message, one line that names the database and says what
// to do, ready for "ewz: " in front; it never holds the password (DatabaseMessages.h builds it).
struct DatabaseError {
    // What the callers act on besides showing the message.
    enum class Cause {
        Other,
        Busy,                // a lock held by another session outlasted the lock timeout
        ConnectionLost,      // the server went away after the connection was made
        TooManyConnections,  // the server or the role has no connection slot left
    };
    QString message;
    bool retryable = false;  // the transaction may pass when it runs again
    // The database refused what one passport holds (a character its encoding lacks, a value too
    // large): that file fails, the import goes on with the others.
    bool refusedContent = false;
    Cause cause = Cause::Other;
};

// How long a PostgreSQL statement waits for a lock before it fails with a busy error.
inline constexpr int kLockTimeoutSeconds = 3;

// Opens a connection of the calling thread under connectionName. Throws DatabaseError.
QSqlDatabase OpenDatabase(const DatabaseTarget& target, const QString& connectionName);

// A driver's or server's error text with the target's password blanked out, in case a driver
// ever repeats what it was given.
QString WithoutPassword(const DatabaseTarget& target, QString text);

// Runs a statement that returns nothing wanted. Throws DatabaseError.
void Execute(const QSqlDatabase& database, const DatabaseTarget& target, const QString& statement);

// Runs a query whose rows are read once, in order. Throws DatabaseError.
QSqlQuery Select(const QSqlDatabase& database, const DatabaseTarget& target,
                 const QString& statement);

// Closes and forgets a connection opened by OpenDatabase.
void CloseDatabase(const QString& connectionName);
