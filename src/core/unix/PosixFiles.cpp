/*
 * Translates an errno value into a short Russian reason that callers place in their own messages.
 * Codes with the same meaning for the user share one text, and the rest fall back to the system's
 * wording.
 */
#include "PosixFiles.h"

#include <cerrno>
#include <cstring>

#include "FileMessages.h"

QString ErrnoReason(int error, FileAction action) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            // When writing, the target need not exist yet, so a missing path points to its folder.
            return action == FileAction::Read ? NotFoundReason()
                                              : QStringLiteral("папка не найдена");
        case EACCES:
        case EPERM:
            return NoAccessReason();
        case EISDIR:
            return IsFolderReason();
        case ENOSPC:
        case EDQUOT:
            return DiskFullReason();
        case EROFS:
            return QStringLiteral("диск доступен только для чтения");
        case EIO:
            return QStringLiteral("ошибка чтения или записи на диске");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя");
        case ELOOP:
            return QStringLiteral("слишком много ссылок подряд");
        default:
            // strerror answers in the locale's encoding, hence fromLocal8Bit.
            return QStringLiteral("ошибка системы (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
