#pragma once

#include "DatabaseTarget.h"

// Makes sure that the import writes only into a database of its own: a new one (a missing file in
// a folder that exists, an empty file, an empty PostgreSQL schema) or one that holds the tables
// of ewz in a version this program knows. Anything else is refused before a byte of it changes
// and before anything is made beside it. Throws DatabaseError with the Russian refusal.
void CheckImportTarget(const DatabaseTarget& target);
