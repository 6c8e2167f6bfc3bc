#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The file calls of the folder walk, one implementation per system (unix/, windows/). Paths are
// names as FileNames.h carries them, so that a name that is not UTF-8 is reached by its own bytes.

enum class NodeKind {
    Missing,  // nothing there, or it cannot be looked at (error says why)
    Folder,
    File,
    Link,   // a symbolic link (on Windows also a junction), looked at without following it
    Other,  // a pipe, a device, a socket
};

// What stands at a path. device and inode tell one file from another however it is reached.
struct FileNode {
    NodeKind kind = NodeKind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;   // device and inode are known
    bool absent = false;  // Missing because nothing is there (not for want of access or length)
    QString error;        // Russian, for Missing
};

// The node at path; a link itself when followLink is false.
FileNode NodeAt(const QString& path, bool followLink);

// The names in a folder, "." and ".." left out, in no order; or the Russian reason why it cannot
// be read.
struct FolderListing {
    QStringList names;
    QString error;
};
FolderListing ListFolder(const QString& path);

// The absolute path with every link resolved; empty when a link in it leads nowhere.
QString ResolvedPath(const QString& path);

// Whether two resolved paths name the same place or inside in the way the system compares names.
bool PathIsWithin(const QString& path, const QString& folder);
