#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "AppError.h"

class QDialog;
class QWidget;

// Everything modal or outside the process goes through this interface, so the forms' handlers stay
// synchronous and run in tests against a scripted double.
class Platform {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No, Cancel };

    struct Message {
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultButton = Answer::Ok;
    };

    struct OpenFileRequest {
        QString filter;  // "Description (*.a *.b)"; the dialog shows only the description
    };

    struct OpenPassportRequest {
        QString title;
        QString filter;  // "Description (*.ewz.xml)"; the dialog shows only the description
        QString folder;  // the folder of the passport last saved or opened; empty: none yet
    };

    struct SaveFileRequest {
        QString title;
        QString fileName;       // proposed name, no folder
        QString filter;         // "Description (*.ewz.xml)"
        QString defaultSuffix;  // added when the chosen name lacks it
        QString folder;         // the folder of the passport last saved or opened; empty: none yet
    };

    virtual ~Platform() = default;

    // Shows a modal message box owned by parent and returns the button pressed.
    virtual Answer ShowMessage(QWidget* parent, const Message& message) = 0;

    // The picture-open dialog; nothing when the user cancels.
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent,
                                                  const OpenFileRequest& request) = 0;

    // The dialog that opens an existing passport file; nothing when the user cancels.
    virtual std::optional<QString> ChoosePassportFile(QWidget* parent,
                                                      const OpenPassportRequest& request) = 0;

    // The save dialog (asks before overwriting, folder must exist); nothing when the user cancels.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent,
                                                  const SaveFileRequest& request) = 0;

    // Shows dialog modally and returns its result (QDialog::Accepted for OK).
    virtual int ShowModal(QDialog& dialog) = 0;

    // The private folder of the working files, ending with a separator (see WorkingFolder.h).
    virtual QString PreviewFolder() = 0;

    // Blocks the command for the given time; the window keeps repainting but takes no input.
    virtual void Wait(int milliseconds) = 0;

    // Asks the desktop to open the document with the user's default program, without waiting for
    // that program. failed runs, at once or when the desktop answers later, if nothing opened it.
    virtual void OpenDocument(const QString& path, std::function<void()> failed) = 0;
};

// The standard exception display: a stop box captioned with the application title, showing the
// message with the full-stop rule.
void ShowStandardException(Platform& platform, QWidget* parent, const QString& message);

// Runs a handler so that no exception crosses Qt's frames: an error that escapes it is shown with
// the standard exception display and the window stays as the failed step left it.
template <typename Handler>
void RunGuarded(Platform& platform, QWidget* parent, Handler&& handler);

template <typename Handler>
void RunGuarded(Platform& platform, QWidget* parent, Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ShowStandardException(platform, parent, CurrentExceptionMessage());
    }
}
