/*
 * Each call is recorded first, then a hook runs where there is one, and then the answer comes from
 * the front of that call's script. Tests fill the scripts beforehand and read the records
 * afterwards. An exhausted script falls back to a default instead of failing.
 */
#include "ScriptedPlatform.h"

namespace {
template <typename T, typename Fallback>
T TakeFront(std::deque<T>& script, Fallback fallback) {
    if (script.empty()) {
        return fallback;
    }
    // Moved out first, because pop_front() destroys the element.
    T front = std::move(script.front());
    script.pop_front();
    return front;
}
}  // namespace

Platform::Answer ScriptedPlatform::ShowMessage(QWidget* parent, const Message& message) {
    messages.push_back({parent, message});
    if (onMessage) {
        onMessage(message);
    }
    // Taken after the hook, so onMessage can still queue the answer for this very box.
    return TakeFront(messageAnswers, message.defaultButton);
}

std::optional<QString> ScriptedPlatform::ChooseOpenFile(QWidget*, const OpenFileRequest& request) {
    openFileRequests.push_back(request);
    return TakeFront(openFileAnswers, std::optional<QString>());
}

std::optional<QString> ScriptedPlatform::ChoosePassportFile(QWidget*,
                                                            const OpenPassportRequest& request) {
    passportFileRequests.push_back(request);
    return TakeFront(passportFileAnswers, std::optional<QString>());
}

std::optional<QString> ScriptedPlatform::ChooseSaveFile(QWidget*, const SaveFileRequest& request) {
    saveFileRequests.push_back(request);
    return TakeFront(saveFileAnswers, std::optional<QString>());
}

int ScriptedPlatform::ShowModal(QDialog& dialog) {
    // Only the address is kept, so it is usable no longer than the dialog lives.
    modalDialogs.push_back(&dialog);
    auto script = TakeFront(modalScripts, std::function<int(QDialog&)>());
    return script ? script(dialog) : int(QDialog::Rejected);
}

QString ScriptedPlatform::PreviewFolder() {
    return previewFolder;
}

void ScriptedPlatform::Wait(int milliseconds) {
    waits.push_back(milliseconds);
    if (onWait) {
        onWait(milliseconds);
    }
}

void ScriptedPlatform::OpenDocument(const QString& path, std::function<void()> failed) {
    openedDocuments.append(path);
    // Stored before the hook runs, so onOpenDocument can already call the newest report.
    openFailureReports.push_back(std::move(failed));
    if (onOpenDocument) {
        onOpenDocument(path);
    }
}
