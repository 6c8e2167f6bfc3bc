// ewz: the passport program's command-line companion for the organising committee and scripts.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "StandardStreams.h"
#include "ToolCommands.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    PrepareStandardStreams();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    int exitCode = kUsageExitCode;
    if (command == QLatin1String("id")) {
        exitCode = RunIdCommand(arguments);
    } else if (command == QLatin1String("picture")) {
        exitCode = RunPictureCommand(arguments);
    }
    if (exitCode == kUsageExitCode) {
        std::fputs(UsageText().toUtf8().constData(), stderr);
    }
    return exitCode;
}
