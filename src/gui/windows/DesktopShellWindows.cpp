#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "DesktopShell.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

struct DesktopShell::State {};

DesktopShell::DesktopShell() = default;

DesktopShell::~DesktopShell() = default;

// The shell's "open" request: the document by its bare name with its folder as working folder,
// and the opening program's window shown and restored. A result of 32 or less is the shell's
// failure, such as no program registered for the document's type.
void DesktopShell::Open(QWidget* owner, const QString& path, std::function<void()> failed) {
    const QFileInfo document(path);
    const std::wstring name = document.fileName().toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(document.absolutePath()).toStdWString();
    const HWND window =
        owner != nullptr ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(window, L"open", name.c_str(), nullptr, folder.c_str(), SW_RESTORE));
    if (result <= 32 && failed) {
        failed();
    }
}
