#pragma once

#include <QSqlDatabase>
#include <QString>

#include "DatabaseTarget.h"

// Opens the committee's database for reading only, under connectionName: an SQLite file with
// QSQLITE_OPEN_READONLY and no pragma written, PostgreSQL in a read-only transaction with nothing
// set and no statement that changes anything. A database without the tables of ewz import, or
// with tables of a version this program does not know, is refused. Every reader of the site goes
// through this one function. Throws DatabaseError.
QSqlDatabase OpenSiteDatabase(const DatabaseTarget& target, const QString& connectionName);

// The version of the tables that the site reads.
inline constexpr int kSiteSchemaVersion = 3;
