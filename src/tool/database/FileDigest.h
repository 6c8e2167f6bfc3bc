#pragma once

#include <QByteArray>
#include <QString>

// The SHA-256 of a file's bytes in hexadecimal; empty when the file cannot be read, is not a
// regular file (a pipe or a device is never waited for) or is larger than a passport can be, so
// that a giant is refused by its size before it is hashed.
QByteArray FileSha256(const QString& path);
