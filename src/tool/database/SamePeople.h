#pragma once

#include "WorkStore.h"

// The same-person problems of the stored works, found as `ewz check` finds them among the
// passports that the database keeps: one identifier written with different names. Runs on the
// store's connection, inside its transaction. Throws DatabaseError.
WorkStore::SamePeople FindSamePeople(const QSqlDatabase& database, const DatabaseTarget& target);
