/*
 * Converts a dictionary path to Qt's local 8-bit file name encoding.
 */
#include <QFile>

#include "DictionaryPath.h"

QByteArray HunspellFileName(const QString& path) {
    return QFile::encodeName(path);
}
