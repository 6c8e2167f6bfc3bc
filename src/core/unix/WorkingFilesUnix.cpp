#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AppError.h"
#include "WorkingFiles.h"
#include "WorkingFilesPlatform.h"

// The working files on POSIX systems: a private folder in the user's runtime folder, reached
// without following links.

namespace {

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// RAII for a POSIX descriptor.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

QString PreviewFolderIn(const QString& parent) {
    const QString folder = QDir(parent).absoluteFilePath(QLatin1String(kWorkingFolderName));
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw AppError(FolderErrorMessage(folder, ErrnoText()));
    }
    // Open without following a link, then judge and mend what was actually opened.
    Descriptor dir;
    dir.fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0) {
        const bool isLink = errno == ELOOP || errno == ENOTDIR;
        throw AppError(FolderErrorMessage(
            folder, isLink ? QStringLiteral("это не папка, а ссылка или файл") : ErrnoText()));
    }
    struct stat status {};
    if (::fstat(dir.fd, &status) != 0) {
        throw AppError(FolderErrorMessage(folder, ErrnoText()));
    }
    if (status.st_uid != ::geteuid()) {
        throw AppError(
            FolderErrorMessage(folder, QStringLiteral("папка принадлежит другому пользователю")));
    }
    if ((status.st_mode & 07777) != 0700 && ::fchmod(dir.fd, 0700) != 0) {
        throw AppError(FolderErrorMessage(folder, ErrnoText()));
    }
    return folder + QLatin1Char('/');
}

QString PreviewFolder() {
    QString parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty()) {
        parent = QDir::tempPath();
    }
    return PreviewFolderIn(parent);
}

void WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};  // stays zero when nothing is at path
    // A file marked read-only (no write bit at all, as even root sees it) or not writable by us.
    if (::lstat(native.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ((existing.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0)) {
        errno = EACCES;
        throw AppError(FileCreateErrorMessage(path, ErrnoText()));
    }
    // A short temporary name, so that a target name near the file system's limit still works.
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.velmora-XXXXXX"));
    if (!temporary.open()) {
        throw AppError(FileCreateErrorMessage(path, temporary.errorString()));
    }
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) {
        throw AppError(FileCreateErrorMessage(path, temporary.errorString()));
    }
    // An earlier file keeps its mode; a new one gets the mode any program would give it
    // (QTemporaryFile makes it 0600).
    mode_t mode = 0;
    if (S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(temporary.handle(), mode);
    // A late write error (disk full, quota, network file system) must not pass for a saved file.
    if (::fsync(temporary.handle()) != 0) {
        throw AppError(FileCreateErrorMessage(path, ErrnoText()));
    }
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), native.constData()) != 0) {
        throw AppError(FileCreateErrorMessage(path, ErrnoText()));
    }
    temporary.setAutoRemove(false);
}

void RemoveFileIfPresent(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}
