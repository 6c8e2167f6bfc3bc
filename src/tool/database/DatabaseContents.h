#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include "DatabaseTarget.h"

// What an existing database holds, judged before anything is read from it or written into it:
// nothing yet, the tables of ewz (a known version of them), or another program's tables. In
// PostgreSQL the schema is the one that ewz's tables are (or would be) created in.
struct DatabaseContents {
    enum class Kind { Empty, Ours, Foreign, UnknownVersion };
    Kind kind = Kind::Empty;
    int version = 0;     // schema_version's, for Ours and UnknownVersion
    QStringList tables;  // the tables found, by name
};

// Reads the names of the tables and the version, and changes nothing. Throws DatabaseError.
DatabaseContents ReadContents(const QSqlDatabase& database, const DatabaseTarget& target);

// Throws the Russian refusal of a database that is not ours; an empty one is refused too unless
// emptyAllowed (an import creates its tables there, a reader has nothing to read).
void RequireOurs(const DatabaseContents& contents, const DatabaseTarget& target, bool emptyAllowed);
