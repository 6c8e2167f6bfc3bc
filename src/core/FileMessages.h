#pragma once

#include <QString>

// The Russian messages and reasons of the file calls, shared by the per-system files that
// implement SafeFiles.h and WorkingFolder.h (unix/, windows/), so that every system reports in
// the same words.

// The message of a file that cannot be created, as every writer reports it.
QString FileCreateErrorMessage(const QString& path, const QString& reason);

// The message of a working folder that cannot be made safe.
QString FolderErrorMessage(const QString& folder, const QString& reason);

// The reasons that every system gives in the same words.
QString NotFoundReason();
QString NoAccessReason();
QString IsFolderReason();
QString NotRegularReason();
QString DiskFullReason();
