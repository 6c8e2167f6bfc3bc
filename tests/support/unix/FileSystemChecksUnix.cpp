/*
 * The POSIX side of the file system checks turns each set-up into one or a few system calls and
 * reports failure as a short reason. The checks read the mode through a single lstat helper, so a
 * symbolic link is judged as itself and not as its target. Set-ups that depend on the user's
 * rights test for root first and return a reason for skipping.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <csignal>

#include "FileSystemChecks.h"
#include "TestFiles.h"

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Returns 0 when nothing stands at path; no file type matches 0, so the checks built on this
// answer false for a missing path.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    return ::lstat(Native(path).constData(), &status) == 0 ? status.st_mode : 0;
}

QString Done(bool ok, const char* what) {
    return ok ? QString() : QString::fromLatin1(what);
}

}  // namespace

QString AccessListsAreKept(const QString& /*folder*/) {
    return {};  // modes are always kept
}

bool IsPrivateToUser(const QString& folder) {
    // The mask 07777 includes the setuid, setgid and sticky bits, so a folder with mode 02700 does
    // not pass.
    return S_ISDIR(ModeOf(folder)) && (ModeOf(folder) & 07777) == 0700;
}

QString OpenToEveryone(const QString& folder) {
    // Unlike the mode given to mkdir, chmod's mode is not cut down by the umask.
    return Done(::chmod(Native(folder).constData(), 0777) == 0, "chmod failed");
}

QString MakeSymbolicLink(const QString& target, const QString& link) {
    return Done(::symlink(Native(target).constData(), Native(link).constData()) == 0,
                "symlink failed");
}

bool IsPlainFile(const QString& path) {
    return S_ISREG(ModeOf(path));
}

QString GiveToAnotherUser(const QString& folder) {
    if (::geteuid() != 0) {
        return QStringLiteral("only root can give a folder to another user");
    }
    // chown takes bare numbers, so no account with this id has to exist.
    return Done(::chown(Native(folder).constData(), 4242, 4242) == 0, "chown failed");
}

QString GiveDistinctAccess(const QString& path) {
    // Under the common umask 022 a new file gets 0644, so 0640 shows whether the mode was carried
    // over.
    return Done(::chmod(Native(path).constData(), 0640) == 0, "chmod failed");
}

bool HasDistinctAccess(const QString& path) {
    return (ModeOf(path) & 07777) == 0640;
}

QString MakeNode(const QString& kind, const QString& path) {
    const QByteArray native = Native(path);
    if (kind == QLatin1String("file")) {
        WriteAll(path, "x");
        return {};
    }
    if (kind == QLatin1String("link")) {
        // The target stands beside the link, under the link's name plus ".target".
        WriteAll(path + QStringLiteral(".target"), "x");
        return MakeSymbolicLink(path + QStringLiteral(".target"), path);
    }
    if (kind == QLatin1String("pipe")) {
        return Done(::mkfifo(native.constData(), 0600) == 0, "mkfifo failed");
    }
    if (kind == QLatin1String("folder")) {
        return Done(::mkdir(native.constData(), 0700) == 0, "mkdir failed");
    }
    if (kind == QLatin1String("device")) {
        if (::geteuid() != 0) {
            return QStringLiteral("only root can make a device node");
        }
        // On Linux, major 1 and minor 3 are the null device.
        return Done(::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0,
                    "mknod failed");
    }
    // The kind "nothing" ends here: path is left alone and the set-up counts as done.
    return {};
}

QString NodeState(const QString& path) {
    // Zeroed beforehand, so a missing path reads as "0:0". A pipe of mode 0600 gives "4480:0",
    // which is 4096 for the type plus 384 for the mode.
    struct stat status {};
    ::lstat(Native(path).constData(), &status);
    return QStringLiteral("%1:%2").arg(status.st_mode).arg(status.st_rdev);
}

QString MakeUnreadable(const QString& path) {
    // Root passes permission checks, so taking the read bit away would change nothing.
    if (::geteuid() == 0) {
        return QStringLiteral("root reads every file");
    }
    return Done(QFile::setPermissions(path, QFile::WriteOwner), "setPermissions failed");
}

QString NullDevicePath() {
    return QStringLiteral("/dev/null");
}

// Past the limit the kernel sends SIGXFSZ, which ends the process unless ignored; ignored, the
// write fails with EFBIG, as a write to a full disk fails with ENOSPC.
FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        m_whyNot = QStringLiteral("getrlimit failed");
        return;
    }
    m_earlier = limit.rlim_cur;
    // Ignored before the limit is set, so no write can meet the limit while the signal still ends
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes. The hard limit stays, which lets an ordinary user raise the
    // soft one again in the destructor.
    limit.rlim_cur = rlim_t(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        m_whyNot = QStringLiteral("setrlimit failed");
    }
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit is lifted before the signal gets its default action back, the reverse of the
    // constructor's order and for the same reason.
    limit.rlim_cur = rlim_t(m_earlier);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}
