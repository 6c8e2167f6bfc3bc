#include <QCoreApplication>

#include "ProcessArguments.h"

QStringList ProcessArguments(int, char*[]) {
    // Qt takes them from the system's UTF-16 command line, which holds every name whole.
    return QCoreApplication::arguments();
}
