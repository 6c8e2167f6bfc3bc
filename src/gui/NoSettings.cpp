#include "NoSettings.h"

#include <QSettings>

// Qt's file dialog keeps its history and last folder in Qt's own settings of the user
// (QtProject.conf), and reads them back in the next run. They are pointed at a folder of the
// read-only resource system: nothing is read from it and nothing can be written to it.
void KeepNoSettings() {
    const QString nowhere = QStringLiteral(":/no-settings");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings::setPath(QSettings::IniFormat, scope, nowhere);
        QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
    }
}
