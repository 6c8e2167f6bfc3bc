#pragma once

#include <QSqlDatabase>

#include "DatabaseTarget.h"

// The version of the tables that this ewz writes, kept in the table schema_version.
inline constexpr int kSchemaVersion = 3;

// Creates the tables when the database has none and checks the version of those it has. Two
// imports that start together create them once. Throws DatabaseError.
void EnsureSchema(QSqlDatabase& database, const DatabaseTarget& target);
