#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct FileNode;

// One entry of a walk: a passport file to read, or a path that could not be walked, with the
// reason in Russian. path is a name as FileNames.h carries it (ShownFileName shows it).
struct WalkedPath {
    QString path;
    QString error;          // empty for a file to read
    bool misnamed = false;  // a passport by its content whose name does not end in ".ewz.xml"
};

// The passports named on the command line, found lazily: each path in the given order, a folder
// searched recursively for "*.ewz.xml" with its entries in name order, whatever bytes the names
// hold. A file of another name that a passport may have been saved or downloaded under ("*.xml",
// "*.ewz (1).xml", "*.ewz.xml.txt") is looked into, and given as misnamed when it is a passport.
// The walk stays inside the folders it is given: a link that leads inside them is taken as what it
// leads to, a link that leads outside is reported and not followed (a link named on the command
// line is followed). Every file and folder is visited once, however often the paths and links reach
// it; a folder that cannot be entered is reported.
class PassportFiles {
public:
    explicit PassportFiles(QStringList paths);

    // The next entry; nothing when all paths are walked.
    std::optional<WalkedPath> Next();

private:
    struct Folder {
        QString path;
        QStringList entries;  // names still to visit, in order
        qsizetype next = 0;
    };
    // A folder given on the command line: as given, and with its links resolved.
    struct Root {
        QString given;
        QString resolved;
    };
    using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

    std::optional<WalkedPath> NextInFolder(Folder& folder);
    std::optional<WalkedPath> EnterFolder(const QString& path, const FileNode& node);
    // The resolved path of a link's target in the form of the root that holds it; empty outside.
    QString InsideRoots(const QString& resolved) const;
    // Whether the node is reached for the first time; remembers it.
    bool FirstVisit(const FileNode& node, std::set<Identity>& visited);

    // The entry given by Next, counted for the progress line.
    std::optional<WalkedPath> Given(std::optional<WalkedPath> entry);

    QStringList m_paths;
    qsizetype m_nextPath = 0;
    long long m_given = 0;
    std::vector<Root> m_roots;
    std::vector<Folder> m_folders;  // the folders being walked, outermost first
    std::set<Identity> m_visitedFolders;
    std::set<Identity> m_visitedFiles;
};

// Whether a file name is a passport's name.
bool IsPassportFileName(const QString& name);

// Whether a file of another name may be a passport under it: its name holds "xml" or "ewz".
bool MayBeMisnamedPassport(const QString& name);
