#pragma once

#include <QString>

// Shared by the per-system files that implement WorkingFiles.h (unix/, windows/).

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

// The name of our own folder inside the parent that PreviewFolder() chooses.
inline constexpr char kWorkingFolderName[] = "velmora-passport";
