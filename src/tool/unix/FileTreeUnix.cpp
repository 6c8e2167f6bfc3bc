/*
 * Answers questions about the file tree with POSIX calls: what a path is, what a folder holds,
 * where a path really leads, and whether one path lies inside another. Paths are turned into
 * native bytes for each system call, and names that come back are turned into strings again.
 * Failures are not thrown: they come back as a Russian reason in the result, or as an empty path
 * from ResolvedPath. PathIsWithin compares text without touching the disk.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FileNames.h"
#include "FileTree.h"

namespace {

QString Reason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("файл не найден");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет доступа");
        case ENAMETOOLONG:
            return QStringLiteral("путь длиннее, чем допускает система");
        case ELOOP:
            return QStringLiteral("слишком много ссылок подряд");
        case EIO:
            return QStringLiteral("ошибка чтения на диске");
        default:
            return QStringLiteral("ошибка системы (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

}  // namespace

FileNode NodeAt(const QString& path, bool followLink) {
    const QByteArray native = NativeFileName(path);
    struct stat status {};
    FileNode node;
    // stat describes a link's target and lstat the link itself, so the kind Link can come up just
    // when followLink is false. A dangling link is absent when followed and a Link when not.
    if ((followLink ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) !=
        0) {
        node.absent = errno == ENOENT;
        node.error = Reason(errno);
        return node;
    }
    node.device = std::uint64_t(status.st_dev);
    node.inode = std::uint64_t(status.st_ino);
    node.known = true;
    node.kind = S_ISDIR(status.st_mode)   ? NodeKind::Folder
                : S_ISREG(status.st_mode) ? NodeKind::File
                : S_ISLNK(status.st_mode) ? NodeKind::Link
                                          : NodeKind::Other;
    return node;
}

FolderListing ListFolder(const QString& path) {
    FolderListing listing;
    // The folder is closed on each way out; a null pointer from a failed opendir is not passed to
    // closedir.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(NativeFileName(path).constData()),
                                                     &::closedir);
    if (!folder) {
        listing.error = Reason(errno);
        return listing;
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end,
        // so it must be cleared before each call. Names read before a failure stay in the listing.
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) {
                listing.error = Reason(errno);
            }
            return listing;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            listing.names << FileNameFromNative(QByteArray(entry->d_name));
        }
    }
}

QString ResolvedPath(const QString& path) {
    // With a null buffer realpath allocates the result, which has to be released with free.
    const std::unique_ptr<char, void (*)(void*)> resolved(
        ::realpath(NativeFileName(path).constData(), nullptr), &std::free);
    return resolved ? FileNameFromNative(QByteArray(resolved.get())) : QString();
}

bool PathIsWithin(const QString& path, const QString& folder) {
    if (folder == QLatin1String("/")) {
        return path.startsWith(u'/');
    }
    // The character after the prefix must be a slash: "/a/b" is within "/a", but "/ab" is not. The
    // root already ends in one and is handled above.
    return path == folder ||
           (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/');
}
