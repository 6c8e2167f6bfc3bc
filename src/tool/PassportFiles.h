#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One entry of a walk: a passport file to read, or a path that could not be walked, with the
// reason in Russian.
struct WalkedPath {
    QString path;
    QString error;  // empty for a file to read
};

// The passports named on the command line, found lazily: each path in the given order, a folder
// searched recursively for "*.ewz.xml" with its entries in name order. Linked folders are
// followed once; a link back into a folder already walked is reported, not followed again.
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

    std::optional<WalkedPath> EnterFolder(const QString& path);

    QStringList m_paths;
    qsizetype m_nextPath = 0;
    std::vector<Folder> m_folders;  // the folders being walked, outermost first
    QSet<QString> m_walkedFolders;  // canonical paths of the folders entered
};

// Whether a file name is a passport's name.
bool IsPassportFileName(const QString& name);
