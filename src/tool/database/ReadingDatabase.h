#pragma once

#include <QSqlDatabase>
#include <QString>

#include "DatabaseTarget.h"

// Opens the committee's database for a command that only reads it (export --db and the like):
// SQLite read-only, PostgreSQL without a statement that changes anything, and only when it holds
// the tables of ewz in a version this program reads. Throws DatabaseError with the Russian
// refusal otherwise; the caller closes the connection with CloseDatabase.
QSqlDatabase OpenForReading(const DatabaseTarget& target, const QString& connectionName);
