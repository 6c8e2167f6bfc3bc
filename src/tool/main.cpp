// ewz: the passport program's command-line companion for the organising committee and scripts.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "ToolCommands.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("id")) {
        return RunIdCommand(arguments);
    }
    if (command == QLatin1String("picture")) {
        return RunPictureCommand(arguments);
    }
    std::fputs(UsageText().toLocal8Bit().constData(), stderr);
    return kUsageExitCode;
}
