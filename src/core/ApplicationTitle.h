#pragma once

#include <QString>

// The application's title: the taskbar name and the caption of the standard error box.
inline QString ApplicationTitle() {
    return QStringLiteral("Электронный паспорт работы");
}
