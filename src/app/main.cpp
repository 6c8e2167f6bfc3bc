#include <QApplication>

#include "QtPlatform.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PrepareApplication(application);
    QtPlatform platform;
    return RunPassportApplication(platform, CreatePassportForms, &QApplication::exec);
}
