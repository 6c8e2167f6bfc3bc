#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// Opens documents with the user's default program for their type, in the document's folder, and
// says when none could. One implementation per system: unix/ (the desktop portal or the desktop's
// opener, see DocumentOpener.h) and windows/ (the shell's "open").
class DesktopShell {
public:
    DesktopShell();
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // failed runs, at once or later, when no program could be started for the document.
    void Open(QWidget* owner, const QString& path, std::function<void()> failed);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
