#include <QApplication>

#include "QtPlatform.h"
#include "RegexJit.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    AvoidRegexJitWhereThreadsCannotEndWithIt();
    // The program reads no command line: Qt sees only the program's own name. Qt's settings still
    // come from its environment variables (QT_QPA_PLATFORM and the like).
    int programNameOnly = argc > 0 ? 1 : 0;
    QApplication application(programNameOnly, argv);
    PrepareApplication(application);
    QtPlatform platform;
    return RunPassportApplication(platform, CreatePassportForms, &QApplication::exec);
}
