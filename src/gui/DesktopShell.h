#pragma once

#include <QString>
#include <memory>

class QWidget;

// Opens documents with the user's default program for their type, in the document's folder; the
// outcome is not examined. One implementation per system: unix/ (the desktop portal or the
// desktop's opener, see DocumentOpener.h) and windows/ (the shell's "open").
class DesktopShell {
public:
    DesktopShell();
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    void Open(QWidget* owner, const QString& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
