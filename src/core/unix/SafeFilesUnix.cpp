#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "AppError.h"
#include "FileMessages.h"
#include "FileNames.h"
#include "PosixFiles.h"
#include "SafeFiles.h"

// The save's and the reader's file calls on POSIX systems: files replaced through a temporary file
// and a rename, never written through a link, and opened only when they are regular files.

namespace {

// What stands at a path that is not a regular file.
QString KindReason(mode_t mode) {
    if (S_ISDIR(mode)) {
        return IsFolderReason();
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("это не файл, а именованный канал");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("это не файл, а устройство");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("это не файл, а сокет");
    }
    return NotRegularReason();
}

// A temporary file that is deleted again unless it has become the file it was written for.
struct TemporaryName {
    QByteArray name;
    bool kept = false;

    explicit TemporaryName(QByteArray pattern) : name(std::move(pattern)) {}
    ~TemporaryName() {
        if (!kept) {
            ::unlink(name.constData());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
};

bool WriteWhole(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

void WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    const QByteArray native = NativeFileName(path);
    struct stat existing {};  // stays zero when nothing is at path
    if (::lstat(native.constData(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        // The rename below would put the file in place of a device or a pipe.
        throw AppError(FileCreateErrorMessage(path, KindReason(existing.st_mode)));
    }
    // A file marked read-only (no write bit at all, as even root sees it) or not writable by us.
    if (S_ISREG(existing.st_mode)) {
        if ((existing.st_mode & 0222) == 0) {
            throw AppError(
                FileCreateErrorMessage(path, QStringLiteral("файл доступен только для чтения")));
        }
        if (::access(native.constData(), W_OK) != 0) {
            throw AppError(FileCreateErrorMessage(path, ErrnoReason(errno, FileAction::Write)));
        }
    }
    // A short temporary name, so that a target name near the file system's limit still works. The
    // folder is taken from the name's bytes: QFileInfo would lose those that are not UTF-8.
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : native.left(std::max<qsizetype>(slash, 1));
    TemporaryName temporary{folder + (folder.endsWith('/') ? "" : "/") + ".velmora-XXXXXX"};
    Descriptor fd;
    fd.fd = ::mkostemp(temporary.name.data(), O_CLOEXEC);
    if (fd.fd < 0) {
        temporary.kept = true;  // nothing was created
        throw AppError(FileCreateErrorMessage(path, ErrnoReason(errno, FileAction::Write)));
    }
    // An earlier file keeps its mode; a new one gets the mode any program would give it (the
    // temporary file is made 0600).
    mode_t mode = 0;
    if (S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A late write error (disk full, quota, network file system) must not pass for a saved file.
    if (!WriteWhole(fd.fd, bytes) || ::fchmod(fd.fd, mode) != 0 || ::fsync(fd.fd) != 0) {
        throw AppError(FileCreateErrorMessage(path, ErrnoReason(errno, FileAction::Write)));
    }
    const int closed = ::close(fd.fd);
    fd.fd = -1;
    if (closed != 0 || ::rename(temporary.name.constData(), native.constData()) != 0) {
        throw AppError(FileCreateErrorMessage(path, ErrnoReason(errno, FileAction::Write)));
    }
    temporary.kept = true;
}

OpenedFile OpenRegularFileForReading(const QString& path) {
    OpenedFile opened;
    const QByteArray native = NativeFileName(path);
    struct stat status {};
    // Judged before it is opened: opening a pipe waits for a writer, opening a device may act on
    // it.
    if (::stat(native.constData(), &status) != 0) {
        opened.reason = ErrnoReason(errno, FileAction::Read);
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        opened.reason = KindReason(status.st_mode);
        return opened;
    }
    // Not blocking, and judged again, in case something else has taken the name meanwhile.
    Descriptor fd;
    fd.fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd.fd < 0) {
        opened.reason = ErrnoReason(errno, FileAction::Read);
        return opened;
    }
    if (::fstat(fd.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        opened.reason = KindReason(status.st_mode);
        return opened;
    }
    // The descriptor stays non-blocking: a file that has no data to give (such as /proc/kmsg)
    // fails the read instead of holding it; a regular file on a disk gives its bytes either way.
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        opened.reason = ErrnoReason(errno, FileAction::Read);
        return opened;
    }
    fd.fd = -1;  // the QFile closes it
    opened.file = std::move(file);
    return opened;
}

void RemoveFileIfPresent(const QString& path) {
    ::unlink(NativeFileName(path).constData());
}
