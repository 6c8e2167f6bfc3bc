#pragma once

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "Platform.h"

// The test double of the platform layer: records every call and answers from a script. Nothing
// modal is ever shown, nothing sleeps, nothing is opened.
class ScriptedPlatform final : public Platform {
public:
    struct ShownMessage {
        QWidget* parent;
        Message message;
    };

    // Scripts, consumed front first. An empty script answers the default (see each).
    std::deque<Answer> messageAnswers;                       // default: the box's default button
    std::deque<std::optional<QString>> openFileAnswers;      // default: cancel
    std::deque<std::optional<QString>> passportFileAnswers;  // default: cancel
    std::deque<std::optional<QString>> saveFileAnswers;      // default: cancel
    std::deque<std::function<int(QDialog&)>> modalScripts;   // default: reject
    std::function<void(int)> onWait;                         // runs at each wait, if set
    std::function<void(const Message&)> onMessage;           // runs as a box is shown, if set
    std::function<void(const QString&)> onOpenDocument;      // runs at each opening, if set
    QString previewFolder;                                   // returned by PreviewFolder()

    // Records.
    std::vector<ShownMessage> messages;
    std::vector<OpenFileRequest> openFileRequests;
    std::vector<OpenPassportRequest> passportFileRequests;
    std::vector<SaveFileRequest> saveFileRequests;
    std::vector<QDialog*> modalDialogs;
    std::vector<int> waits;
    QStringList openedDocuments;
    std::vector<std::function<void()>>
        openFailureReports;  // each opening's, to call as the desktop

    Answer ShowMessage(QWidget* parent, const Message& message) override;
    std::optional<QString> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> ChoosePassportFile(QWidget* parent,
                                              const OpenPassportRequest& request) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) override;
    int ShowModal(QDialog& dialog) override;
    QString PreviewFolder() override;
    void Wait(int milliseconds) override;
    void OpenDocument(const QString& path, std::function<void()> failed) override;
};
