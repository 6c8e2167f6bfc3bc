#pragma once

#include <QSqlError>
#include <QString>

#include "DatabaseTarget.h"

// The drivers say what went wrong in English, and in a form meant for programmers. These turn
// SQLite's result codes and PostgreSQL's SQLSTATEs (or, where the server gives none, the state of
// the connection) into one Russian line each: what is wrong and what to do, naming the database.

// A connection that could not be made.
DatabaseError OpenError(const DatabaseTarget& target, const QSqlError& error);
// A statement of a connection that was made.
DatabaseError StatementError(const DatabaseTarget& target, const QSqlError& error);
// SQLite's own calls, with their (extended) result code.
DatabaseError SqliteError(const DatabaseTarget& target, int resultCode);

// The refusals that come before any statement: the target is not a database of ours.
DatabaseError NotSqliteFile(const DatabaseTarget& target);
DatabaseError ForeignDatabase(const DatabaseTarget& target, const QString& tables);
DatabaseError UnknownSchemaVersion(const DatabaseTarget& target, int version);
DatabaseError NoTables(const DatabaseTarget& target);
DatabaseError TargetIsFolder(const DatabaseTarget& target);
DatabaseError NoFolder(const DatabaseTarget& target, const QString& folder);
DatabaseError NoDatabaseFile(const DatabaseTarget& target);
DatabaseError NoDriver(const DatabaseTarget& target);

// SQLSTATEs after which PostgreSQL's transaction is worth running again: a deadlock, a
// serialization failure, and a key that another import wrote first.
bool WorthRetrying(const QString& state);

// A lock held by another session for longer than the import waits.
// The connection to the server went during the import: the works written are whole.
DatabaseError LostDuringImport(const DatabaseTarget& target);
DatabaseError BusyTooLong(const DatabaseTarget& target, int seconds);
