#include <QDir>
#include <QFileInfo>

#include "DictionaryPath.h"

// The SDK's Hunspell (windows/sdk-patches/hunspell-wide-paths.patch) opens a name given as "\\?\"
// and UTF-8 by its wide name, so the dictionaries are found in any folder, whatever code page its
// name is in and whether or not the volume keeps short names.
QByteArray HunspellFileName(const QString& path) {
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const bool network = absolute.startsWith(QLatin1String("\\\\"));
    return (network ? QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)
                    : QStringLiteral("\\\\?\\") + absolute)
        .toUtf8();
}
