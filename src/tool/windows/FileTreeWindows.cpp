/*
 * Answers questions about the file tree through Qt, and through Win32 where Qt does not give a
 * file's identity. NodeAt first settles the kind of a path and then asks ReadIdentity for the
 * volume and index; a path that does not exist returns before that. Failures come back inside the
 * results and are not thrown. Paths keep Qt's forward slashes except on their way into
 * CreateFileW.
 */
#include <QDir>
#include <QFileInfo>

#include "FileTree.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Win32 wants backslashes, and a long path needs the "\\?\" form.
std::wstring Win32Path(const QString& path) {
    // The path is made absolute and clean first, because Windows does not resolve ".." or forward
    // slashes in the "\\?\" form. With MAX_PATH at 260 the prefix starts at 248 characters; paths
    // that already begin with two backslashes are left as they are.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\"))) {
        native.prepend(QLatin1String("\\\\?\\"));
    }
    return native.toStdWString();
}

// The volume and the file index: what tells one file from another on Windows.
void ReadIdentity(const QString& path, bool followLink, FileNode& node) {
    // Backup semantics are needed to open a folder at all, and the reparse flag opens a link
    // itself instead of its target.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(Win32Path(path).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    // If the file cannot be opened, the node keeps the kind that NodeAt found and gets no
    // identity.
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handle, &information)) {
        node.device = information.dwVolumeSerialNumber;
        node.inode = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        node.known = true;
    }
    ::CloseHandle(handle);
}

}  // namespace

FileNode NodeAt(const QString& path, bool followLink) {
    const QFileInfo info(path);
    FileNode node;
    // Links must be tested first, since isDir() and isFile() look through a symbolic link at its
    // target.
    if (!followLink && (info.isSymLink() || info.isJunction())) {
        node.kind = NodeKind::Link;
    } else if (info.isDir()) {
        node.kind = NodeKind::Folder;
    } else if (info.isFile()) {
        node.kind = NodeKind::File;
    } else if (info.exists()) {
        node.kind = NodeKind::Other;
    } else {
        node.absent = true;
        node.error = QStringLiteral("файл не найден");
        return node;
    }
    ReadIdentity(path, followLink, node);
    return node;
}

FolderListing ListFolder(const QString& path) {
    FolderListing listing;
    const QDir folder(path);
    if (!folder.isReadable()) {
        listing.error = QStringLiteral("нет доступа");
        return listing;
    }
    listing.names =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return listing;
}

QString ResolvedPath(const QString& path) {
    // Gives an empty string when the path does not exist.
    return QFileInfo(path).canonicalFilePath();
}

bool PathIsWithin(const QString& path, const QString& folder) {
    // Windows compares names without regard to letter case.
    if (path.compare(folder, Qt::CaseInsensitive) == 0) {
        return true;
    }
    // The slash keeps "C:/ab" out of "C:/a"; a folder such as "C:/" already has one and gets no
    // second.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix, Qt::CaseInsensitive);
}
