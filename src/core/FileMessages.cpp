/*
 * Words the Russian messages for failed file calls; the caller passes the reason, which follows
 * the colon.
 */
#include "FileMessages.h"

#include <QDir>

#include "FileNames.h"

QString FolderErrorMessage(const QString& folder, const QString& reason) {
    // Both arguments go in with one call, so a "%2" within the folder's name is not taken for a
    // placeholder.
    return QStringLiteral("Папка для временных файлов «%1» недоступна: %2")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString FileCreateErrorMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Не удается создать файл «%1»: %2").arg(ShownFileName(path), reason);
}

QString NotFoundReason() {
    return QStringLiteral("файл не найден");
}

QString NoAccessReason() {
    return QStringLiteral("нет доступа");
}

QString IsFolderReason() {
    return QStringLiteral("это папка, а не файл");
}

QString NotRegularReason() {
    return QStringLiteral("это не обычный файл");
}

QString DiskFullReason() {
    return QStringLiteral("на диске нет места");
}
