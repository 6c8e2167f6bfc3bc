#pragma once

#include <QStringList>

// The program's arguments, each a name as FileNames.h carries it: on POSIX systems the bytes as
// given, also those that are not UTF-8, so that a file named on the command line is opened by its
// own name. One implementation per system (unix/, windows/); call after QCoreApplication exists.
QStringList ProcessArguments(int argc, char* argv[]);
