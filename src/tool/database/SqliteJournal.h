#pragma once

#include <QtGlobal>

class QSqlDatabase;

// The import writes through SQLite's rollback journal. The journal holds the original of each page
// that a transaction changes, but not the pages it appends past the file's end, so that the works'
// rows, most of what an import writes, are written once (the write-ahead log took every page
// twice: into the log and again into the file). Each commit syncs the journal before it changes
// the file and the file before it empties the journal.

// Switches the writer's connection to the journal, kept between transactions as an empty file. A
// file left in write-ahead mode by an earlier version leaves it once no other connection has it
// open; while one has (for more than a few seconds), the import writes through the log, as SQLite
// checkpoints it. Returns whether the connection writes through the journal. Throws DatabaseError.
bool UseRollbackJournal(const QSqlDatabase& writer);

// Removes the journal file (or leaves the write-ahead log), so that the database is the file alone,
// readable also from a folder that its reader may not write. SQLite keeps it while another import
// writes (that one removes it as it ends), and an empty journal is never taken for one to roll
// back.
void RemoveJournal(const QSqlDatabase& writer);

// The bytes of the database file and of its rollback journal (or its write-ahead log) as they are
// now.
qint64 DatabaseFileBytes(const QSqlDatabase& connection);
qint64 JournalBytes(const QSqlDatabase& connection);
