#pragma once

#include <QString>

// What the working-file tests set up and check on the file system, one implementation per system:
// POSIX modes and owners in unix/, access lists and reparse points in windows/. A set-up that the
// system or the user's rights cannot do returns the reason, for the test's skip message; an empty
// reason means it was done.

// Whether the file system in folder keeps the access settings a test gives its files.
QString AccessListsAreKept(const QString& folder);

// Only the user may enter the folder (mode 0700; on Windows a protected list admitting the user).
bool IsPrivateToUser(const QString& folder);

// Lets everyone into the folder.
QString OpenToEveryone(const QString& folder);

// Makes link a symbolic link to target (a file or a folder).
QString MakeSymbolicLink(const QString& target, const QString& link);

// A plain file stands at path itself (not a link, not a folder).
bool IsPlainFile(const QString& path);

// Hands the folder to another user.
QString GiveToAnotherUser(const QString& folder);

// Gives the file access settings other than a new file gets, and tells whether it still has them.
QString GiveDistinctAccess(const QString& path);
bool HasDistinctAccess(const QString& path);
