#pragma once

#include <QString>
#include <QTest>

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

// Makes at path what kind names: "file" (holding "x"), "link" (to such a file), "pipe" (a named
// pipe), "folder", "device" (the null device's node, root only) or "nothing".
QString MakeNode(const QString& kind, const QString& path);

// What stands at path, in a form that changes when the thing there is replaced or altered.
QString NodeState(const QString& path);

// Takes the user's right to read the file away.
QString MakeUnreadable(const QString& path);

// The system's null device as a path.
QString NullDevicePath();

// Makes this process's writes fail once a file would grow past bytes, as a full disk or a quota
// stops a save half way; FileSizeLimit's destructor lifts it again.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Empty when the limit holds, else why the system cannot set one.
    const QString& WhyNot() const { return m_whyNot; }

private:
    QString m_whyNot;
    unsigned long long m_earlier = 0;
};

// Skips the test when the system cannot do a set-up it needs, saying why.
#define REQUIRE_SETUP(setUp)             \
    do {                                 \
        const QString& whyNot = (setUp); \
        if (!whyNot.isEmpty()) {         \
            QSKIP(qPrintable(whyNot));   \
        }                                \
    } while (false)
