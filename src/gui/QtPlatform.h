#pragma once

#include "DesktopShell.h"
#include "Platform.h"

// The platform layer of the real program: Qt's message boxes and file dialogs, the private working
// folder, a wait that keeps the windows painted, and the desktop's default programs.
class QtPlatform final : public Platform {
public:
    // Also keeps Qt's own settings (those of its file dialog) from being read or written.
    QtPlatform();
    ~QtPlatform() override;
    Q_DISABLE_COPY_MOVE(QtPlatform)

    Answer ShowMessage(QWidget* parent, const Message& message) override;
    std::optional<QString> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> ChoosePassportFile(QWidget* parent,
                                              const OpenPassportRequest& request) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) override;
    int ShowModal(QDialog& dialog) override;
    QString PreviewFolder() override;
    void Wait(int milliseconds) override;
    void OpenDocument(const QString& path, std::function<void()> failed) override;

private:
    QString m_lastOpenedFile;  // the picture dialog starts where the user last chose a file
    DesktopShell m_shell;
};
