#pragma once

#include <QSqlDatabase>
#include <QString>

#include "DatabaseTarget.h"

// What --db names when it is a path, told by the file system and by the file's first bytes alone,
// without opening it as a database.
enum class SqliteFileKind {
    Missing,    // nothing there, in a folder that exists: a new database
    NoFolder,   // nothing there, and its folder is missing too
    Folder,     //
    Empty,      // a file of no bytes: a new database
    NotSqlite,  // a file of something else (or no regular file at all)
    Sqlite,     // begins with SQLite's header
};

SqliteFileKind ProbeSqliteFile(const QString& path);

// Opens an SQLite file that exists so that nothing is written into it or beside it: read-only,
// and, for a file in the write-ahead log's mode whose log is not there (nobody writes it now),
// as an unchanging file, which SQLite opens without making the log's files. Throws DatabaseError.
enum class SqliteReading { Shared, UnchangingWhenIdle };
QSqlDatabase OpenSqliteReadOnly(const DatabaseTarget& target, const QString& connectionName,
                                SqliteReading reading);
