#include "PassportFiles.h"

#include <algorithm>

#include "FileTree.h"
#include "Progress.h"
#include "SafeFiles.h"
#include "SaveChecks.h"

namespace {

// A folder that already ends in a slash gets no second one: "/" and "a" give "/a".
QString Joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Whether the file begins as a passport does: its root element, and the work in it, stand within
// the first bytes (after the declaration, the stylesheet's instruction and the comment).
bool BeginsAsPassport(const QString& path) {
    constexpr qint64 kHead = 4096;
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        return false;
    }
    const QByteArray head = opened.file->read(kHead);
    const qsizetype root = head.indexOf("<velmora>");
    return root >= 0 && head.indexOf("<work", root) >= 0;
}

}  // namespace

// The name must be longer than the suffix, so the bare suffix is no passport name.
bool IsPassportFileName(const QString& name) {
    const QString suffix = QLatin1String(kPassportSuffix);
    return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
}

bool MayBeMisnamedPassport(const QString& name) {
    return !IsPassportFileName(name) && (name.contains(QLatin1String("xml"), Qt::CaseInsensitive) ||
                                         name.contains(QLatin1String("ewz"), Qt::CaseInsensitive));
}

PassportFiles::PassportFiles(QStringList paths) : m_paths(std::move(paths)) {
    Progress::WalkStarted();
    for (const QString& path : m_paths) {
        if (NodeAt(path, true).kind == NodeKind::Folder) {
            const QString resolved = ResolvedPath(path);
            if (!resolved.isEmpty()) {
                m_roots.push_back({path, resolved});
            }
        }
    }
}

// With a root given as "docs" and resolved to "/srv/docs", the target "/srv/docs/a/b" leaves
// "/a/b", loses its slash and becomes "docs/a/b". The first root that holds the target wins.
QString PassportFiles::InsideRoots(const QString& resolved) const {
    for (const Root& root : m_roots) {
        if (PathIsWithin(resolved, root.resolved)) {
            const QString rest = resolved.mid(root.resolved.size());
            return rest.isEmpty() ? root.given
                                  : Joined(root.given, rest.mid(rest.startsWith(u'/')));
        }
    }
    return {};
}

bool PassportFiles::FirstVisit(const FileNode& node, std::set<Identity>& visited) {
    // A file whose identity the system does not tell is taken as new.
    return !node.known || visited.insert({node.device, node.inode}).second;
}

std::optional<WalkedPath> PassportFiles::EnterFolder(const QString& path, const FileNode& node) {
    if (!FirstVisit(node, m_visitedFolders)) {
        return std::nullopt;  // given twice, or reached again through a link: walked once
    }
    FolderListing listing = ListFolder(path);
    if (!listing.error.isEmpty()) {
        return WalkedPath{path,
                          QStringLiteral("папку не удается прочитать: %1").arg(listing.error)};
    }
    // Name order independent of the locale, so that every run lists files alike.
    std::sort(listing.names.begin(), listing.names.end());
    m_folders.push_back({path, std::move(listing.names), 0});
    return std::nullopt;
}

std::optional<WalkedPath> PassportFiles::NextInFolder(Folder& folder) {
    const QString name = folder.entries[folder.next++];
    QString path = Joined(folder.path, name);
    FileNode node = NodeAt(path, false);
    const bool named = IsPassportFileName(name);
    if (node.kind == NodeKind::Link) {
        const QString target = ResolvedPath(path);
        if (target.isEmpty()) {
            if (named) {
                return WalkedPath{path, QStringLiteral("ссылка указывает на отсутствующий файл")};
            }
            return std::nullopt;
        }
        const FileNode targetNode = NodeAt(target, false);
        if (targetNode.kind != NodeKind::Folder && !named && !MayBeMisnamedPassport(name)) {
            return std::nullopt;
        }
        const QString inside = InsideRoots(target);
        if (inside.isEmpty()) {
            if (targetNode.kind != NodeKind::Folder && !named) {
                return std::nullopt;  // not looked into outside the folders
            }
            return WalkedPath{path, QStringLiteral("ссылка ведёт за пределы папки")};
        }
        path = inside;
        node = targetNode;
    }
    if (node.kind == NodeKind::Folder) {
        return EnterFolder(path, node);
    }
    if (node.kind == NodeKind::Missing && !node.absent) {
        // Too long a path or no access: whatever it is, it is not skipped without a word.
        return WalkedPath{path, node.error};
    }
    if (!named) {
        // Only a file is looked into, and a passport by its content is given with its name's note.
        if (node.kind != NodeKind::File || !MayBeMisnamedPassport(name) ||
            !BeginsAsPassport(path) || !FirstVisit(node, m_visitedFiles)) {
            return std::nullopt;
        }
        return WalkedPath{path, QString(), true};
    }
    if (!FirstVisit(node, m_visitedFiles)) {
        return std::nullopt;
    }
    return WalkedPath{path, node.kind == NodeKind::Missing ? node.error : QString()};
}

std::optional<WalkedPath> PassportFiles::Given(std::optional<WalkedPath> entry) {
    if (entry) {
        ++m_given;
    } else {
        Progress::WalkEnded(m_given);
    }
    return entry;
}

std::optional<WalkedPath> PassportFiles::Next() {
    for (;;) {
        while (!m_folders.empty()) {
            Folder& folder = m_folders.back();
            if (folder.next == folder.entries.size()) {
                m_folders.pop_back();
                continue;
            }
            if (std::optional<WalkedPath> found = NextInFolder(folder)) {
                return Given(std::move(found));
            }
        }
        if (m_nextPath == m_paths.size()) {
            return Given(std::nullopt);
        }
        const QString path = m_paths[m_nextPath++];
        const FileNode node = NodeAt(path, true);
        if (node.kind == NodeKind::Folder) {
            if (std::optional<WalkedPath> refused = EnterFolder(path, node)) {
                return Given(std::move(refused));
            }
            continue;
        }
        if (node.kind == NodeKind::Missing) {
            return Given(WalkedPath{path, node.error});
        }
        // A file named on the command line is read whatever its name, once.
        if (FirstVisit(node, m_visitedFiles)) {
            return Given(WalkedPath{path, {}});
        }
    }
}
