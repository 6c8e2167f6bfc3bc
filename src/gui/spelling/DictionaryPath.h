#pragma once

#include <QByteArray>
#include <QString>

// The file name that Hunspell's file opener reaches the file by, or an empty array when it cannot
// reach it: Hunspell opens files with the narrow C library call.
QByteArray HunspellFileName(const QString& path);
