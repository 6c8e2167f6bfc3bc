#pragma once

#include <QObject>
#include <QWidget>

// A form's control by its object name; a missing control ends the test program, because every
// check after it would be about the wrong thing.
template <typename T = QWidget>
T* FindControl(const QObject* form, const char* name) {
    T* control = form->findChild<T*>(QLatin1String(name));
    if (!control) {
        qFatal("no control %s", name);
    }
    return control;
}
