/*
 * Maps each request of the Platform interface onto a Qt dialog, a timed event loop or the desktop
 * shell. The message box, the file dialogs and the dialogs that callers hand in run through
 * RunModal, which blocks until the dialog closes, so results come back as plain return values. A
 * cancelled file dialog yields nullopt. Only the picture dialog keeps state between calls, the
 * last chosen path; the passport dialogs get their folder from the caller each time.
 */
#include "QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include "FileDialogs.h"
#include "NoSettings.h"
#include "PassportFolders.h"
#include "SafeFiles.h"
#include "WorkingFolder.h"

namespace {

// None leaves the switch and ends as NoIcon. With no default label, a compiler that checks
// switches can report an enumerator added later.
QMessageBox::Icon ToQtIcon(Platform::Icon icon) {
    switch (icon) {
        case Platform::Icon::Information:
            return QMessageBox::Information;
        case Platform::Icon::Warning:
            return QMessageBox::Warning;
        case Platform::Icon::Error:
            return QMessageBox::Critical;
        case Platform::Icon::Question:
            return QMessageBox::Question;
        case Platform::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQtButton(Platform::Answer answer) {
    switch (answer) {
        case Platform::Answer::Yes:
            return QMessageBox::Yes;
        case Platform::Answer::No:
            return QMessageBox::No;
        case Platform::Answer::Cancel:
            return QMessageBox::Cancel;
        case Platform::Answer::Ok:
            break;
    }
    return QMessageBox::Ok;
}

// Events that a blocking wait must not deliver: the user's input to the windows.
class InputBlocker final : public QObject {
protected:
    // Returning true drops the event for good. Close is among them, so a window cannot be closed
    // while a command is still waiting inside its handler.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::Close:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

// Closes the popups still open (the list of names that a file dialog's name field completes to,
// which Enter leaves open when it accepts the dialog) as the dialog hides. Qt does not activate a
// window that regains the focus while a popup is open, and nothing activates it later: the window
// under the dialog would stay inactive for good, and a screen reader, told of no active window,
// would fall silent.
class PopupCloser final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            // Hiding one popup can bring another to the top, so the loop goes on until none is
            // left. It also ends when the same popup is still active after hide(), which would
            // otherwise repeat forever.
            for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;) {
                popup->hide();
                QWidget* next = QApplication::activePopupWidget();
                popup = next == popup ? nullptr : next;
            }
        }
        // The Hide event is passed on, so the dialog still handles it as usual.
        return QObject::eventFilter(watched, event);
    }
};

// Every dialog of the program runs through here.
int RunModal(QDialog& dialog) {
    PopupCloser closer;
    dialog.installEventFilter(&closer);
    const int result = dialog.exec();
    dialog.removeEventFilter(&closer);
    return result;
}

}  // namespace

QtPlatform::QtPlatform() {
    KeepNoSettings();
}

QtPlatform::~QtPlatform() = default;

Platform::Answer QtPlatform::ShowMessage(QWidget* parent, const Message& message) {
    QMessageBox box(ToQtIcon(message.icon), message.caption, message.text, QMessageBox::NoButton,
                    parent);
    if (message.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape and the title bar's close button count as No.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // This has to follow setStandardButtons, because Qt looks for the default among the buttons
    // already in the box and ignores one that is not there.
    box.setDefaultButton(ToQtButton(message.defaultButton));
    // For standard buttons, exec() gives the pressed button's own value, not Accepted or Rejected.
    switch (RunModal(box)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            return Answer::Cancel;
    }
}

std::optional<QString> QtPlatform::ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) {
    PictureOpenDialog dialog(parent);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(request.filter);
    const QString lastFolder =
        m_lastOpenedFile.isEmpty() ? QString() : QFileInfo(m_lastOpenedFile).absolutePath();
    const QString folder = PictureDialogFolder(lastFolder);
    dialog.setDirectory(folder);
    // The last file is preselected only when the dialog starts in its folder: selectFile with a
    // full path would otherwise switch the dialog back to that folder.
    if (folder == lastFolder) {
        dialog.selectFile(m_lastOpenedFile);
    }
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Reached only after a confirmed choice, so cancelling keeps the earlier file as the next
    // starting point.
    m_lastOpenedFile = dialog.selectedFiles().constFirst();
    return m_lastOpenedFile;
}

std::optional<QString> QtPlatform::ChoosePassportFile(QWidget* parent,
                                                      const OpenPassportRequest& request) {
    QFileDialog dialog(parent, request.title, PassportDialogFolder(request.folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(request.filter);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtPlatform::ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
    PassportSaveDialog dialog(parent, request.title, PassportDialogFolder(request.folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The filter's description is shown alone, its patterns only choose what is listed.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

int QtPlatform::ShowModal(QDialog& dialog) {
    return RunModal(dialog);
}

QString QtPlatform::PreviewFolder() {
    // The leading :: picks the free function; without it this method would call itself endlessly.
    return ::PreviewFolder();
}

void QtPlatform::Wait(int milliseconds) {
    InputBlocker blocker;
    qApp->installEventFilter(&blocker);
    QElapsedTimer timer;
    timer.start();
    // Time left is measured afresh each round, so slow repaints do not lengthen the wait by their
    // own duration. Wait(40) with little to process sleeps about 15, 15 and 10 ms; zero or a
    // negative value skips the loop.
    for (qint64 left = milliseconds; left > 0; left = milliseconds - timer.elapsed()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, int(left));
        // processEvents returns as soon as nothing is pending, so this sleep keeps the loop from
        // spinning, and 15 ms at most keeps repainting prompt.
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 15)));
    }
    qApp->removeEventFilter(&blocker);
}

void QtPlatform::OpenDocument(const QString& path, std::function<void()> failed) {
    // activeWindow() is null while no window of the program is active.
    m_shell.Open(QApplication::activeWindow(), path, std::move(failed));
}
