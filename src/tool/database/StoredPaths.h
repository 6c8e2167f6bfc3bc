#pragma once

#include <QString>

// A file as the database knows it: its real path on disk, the same however the path was typed
// (relative, through a link, from inside the folder), as text that keeps every byte of a name
// that is not UTF-8 ("\xHH"; a backslash of a POSIX name doubled). Reports show files by the name
// the user gave; the tables compare them by this.

// The stored form of a walked path: its real path, or, when nothing is there any more, its
// absolute path as written.
QString StoredFilePath(const QString& path);

// The walked path (as FileNames.h carries names) of a stored form, for reading the file again.
QString PathOfStoredFile(const QString& stored);

// Whether a stored file is the folder itself or inside it, both in stored form, as the system
// compares names.
bool StoredFileIsWithin(const QString& stored, const QString& folder);
