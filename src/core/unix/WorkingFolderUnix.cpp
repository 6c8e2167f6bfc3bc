/*
 * Creates or reuses one folder and returns its path, ending in a slash, once it is a real
 * directory that the effective user owns with mode 0700. PreviewFolder picks the parent and
 * PreviewFolderIn does the work in a fixed order: create, open, check the owner, mend the mode. A
 * step that fails throws AppError.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>

#include "AppError.h"
#include "FileMessages.h"
#include "PosixFiles.h"
#include "WorkingFolder.h"

// The working folder on POSIX systems: a private folder in the user's runtime folder, reached
// without following links.

QString PreviewFolderIn(const QString& parent) {
    const QString folder = QDir(parent).absoluteFilePath(QLatin1String(kWorkingFolderName));
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST passes because a folder from an earlier call is reused; the checks below decide
    // whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw AppError(FolderErrorMessage(folder, ErrnoReason(errno, FileAction::Write)));
    }
    // Open without following a link, then judge and mend what was actually opened.
    Descriptor dir;
    dir.fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0) {
        const bool isLink = errno == ELOOP || errno == ENOTDIR;
        throw AppError(
            FolderErrorMessage(folder, isLink ? QStringLiteral("это не папка, а ссылка или файл")
                                              : ErrnoReason(errno, FileAction::Write)));
    }
    struct stat status {};
    if (::fstat(dir.fd, &status) != 0) {
        throw AppError(FolderErrorMessage(folder, ErrnoReason(errno, FileAction::Write)));
    }
    // Comes before fchmod, which for root would succeed on another user's folder too.
    if (status.st_uid != ::geteuid()) {
        throw AppError(
            FolderErrorMessage(folder, QStringLiteral("папка принадлежит другому пользователю")));
    }
    // The mask takes in the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as 0755
    // is.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(dir.fd, 0700) != 0) {
        throw AppError(FolderErrorMessage(folder, ErrnoReason(errno, FileAction::Write)));
    }
    return folder + QLatin1Char('/');
}

QString PreviewFolder() {
    QString parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt returns an empty string when it can determine no runtime folder.
    if (parent.isEmpty()) {
        parent = QDir::tempPath();
    }
    return PreviewFolderIn(parent);
}
