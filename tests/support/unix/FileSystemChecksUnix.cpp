#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "FileSystemChecks.h"

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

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
    return S_ISDIR(ModeOf(folder)) && (ModeOf(folder) & 07777) == 0700;
}

QString OpenToEveryone(const QString& folder) {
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
    return Done(::chown(Native(folder).constData(), 4242, 4242) == 0, "chown failed");
}

QString GiveDistinctAccess(const QString& path) {
    return Done(::chmod(Native(path).constData(), 0640) == 0, "chmod failed");
}

bool HasDistinctAccess(const QString& path) {
    return (ModeOf(path) & 07777) == 0640;
}
