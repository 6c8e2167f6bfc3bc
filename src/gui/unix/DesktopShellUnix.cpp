/*
 * Opens documents through a single DocumentOpener, kept in the private state and reused by later
 * calls; the failure callback is handed on to it.
 */
#include "DesktopShell.h"
#include "DocumentOpener.h"

struct DesktopShell::State {
    std::unique_ptr<DocumentOpener> opener;  // made at the first opening
};

DesktopShell::DesktopShell() : m_state(std::make_unique<State>()) {}

DesktopShell::~DesktopShell() = default;

void DesktopShell::Open(QWidget* /*owner*/, const QString& path, std::function<void()> failed) {
    if (!m_state->opener) {
        m_state->opener = std::make_unique<DocumentOpener>();
    }
    m_state->opener->Open(path, std::move(failed));
}
