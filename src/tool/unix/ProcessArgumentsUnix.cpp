/*
 * Turns the native argument bytes into strings, the program's name included.
 */
#include "FileNames.h"
#include "ProcessArguments.h"

QStringList ProcessArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << FileNameFromNative(QByteArray(argv[i]));
    }
    return arguments;
}
