#pragma once

#include <QTest>
#include <QWidget>
#include <memory>

#include "FindControl.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"

// The passport window under test on the scripted platform, and its controls by name. Each fixture
// makes the window as its tests need it and drops it in its cleanup, before the platform goes.
class PassportWindowFixture {
protected:
    template <typename T = QWidget>
    T* Control(const char* name) const {
        return FindControl<T>(m_window.get(), name);
    }

    // A fresh platform and window, shown and active as the program's window is after start-up;
    // false when the window never became active.
    bool OpenActiveWindow() {
        m_platform = ScriptedPlatform();
        m_window = std::make_unique<TPasport>(m_platform);
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowExposed(m_window.get()) &&
               QTest::qWaitForWindowActive(m_window.get());
    }

    ScriptedPlatform m_platform;
    std::unique_ptr<TPasport> m_window;
};
