/*
 * Turns Qt paths, Win32 error codes and raw handles into the native paths, Russian reasons and
 * owning handles that Windows file code works with. LastErrorReason reads the thread's last error,
 * so it has to run before another API call can change it. OpenWithoutFollowing goes through Wrap,
 * so its failure is an empty Handle.
 */
#include "Win32Files.h"

#include <QDir>
#include <QFileInfo>

#include "FileMessages.h"

std::wstring NativePath(const QString& path) {
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // MAX_PATH is 260, so the prefix starts at 248 characters. It switches off Win32's own path
    // normalization, hence the cleaning first.
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\"))) {
        native.prepend(QLatin1String("\\\\?\\"));
    }
    return native.toStdWString();
}

QString ErrorReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return NotFoundReason();
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return QStringLiteral("папка не найдена");
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return NoAccessReason();
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return DiskFullReason();
        case ERROR_WRITE_PROTECT:
            return QStringLiteral("диск доступен только для чтения");
        case ERROR_FILENAME_EXCED_RANGE:
            return QStringLiteral("слишком длинное имя");
        case ERROR_INVALID_NAME:
            return QStringLiteral("недопустимое имя");
        // An unlisted code stays visible as its number: 87 ends the text with (87).
        default:
            return QStringLiteral("ошибка системы (%1)").arg(error);
    }
}

QString LastErrorReason() {
    return ErrorReason(::GetLastError());
}

Handle Wrap(HANDLE handle) {
    // CreateFileW fails with INVALID_HANDLE_VALUE, which is not null and would otherwise pass for
    // an open handle.
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

Handle OpenWithoutFollowing(const std::wstring& path, DWORD access) {
    // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW cannot open a folder.
    return Wrap(::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}
