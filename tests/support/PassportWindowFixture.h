#pragma once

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

    ScriptedPlatform m_platform;
    std::unique_ptr<TPasport> m_window;
};
