#include <QDesktopServices>
#include <QUrl>

#include "DesktopShell.h"

void OpenWithDefaultProgram(QWidget* /*owner*/, const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
