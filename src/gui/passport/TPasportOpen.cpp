/*
 * Brings a passport file into the window, either through the open command or by a drop, and both
 * ways end in OpenPassportFile. That method reads and judges the file first, asks about existing
 * input second, and changes the pages last. PrepareOpening makes the window an event filter for
 * drags, and HandleFileDrag decides by file name and position whether a drag is a passport, a
 * picture for the picture page, or not its concern.
 */
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "PicturePage.h"
#include "Platform.h"
#include "SafeFiles.h"
#include "SaveChecks.h"
#include "TPasport.h"
#include "WorkingFolder.h"
#include "reader/PassportReader.h"
#include "ui_TPasport.h"

namespace {

Platform::OpenPassportRequest PassportOpenRequest(const QString& folder) {
    return {QStringLiteral("Открытие файла паспорта работы"),
            QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"), folder};
}

bool IsPassportFileName(const QString& path) {
    return path.endsWith(QLatin1String(kPassportSuffix), Qt::CaseInsensitive);
}

bool IsPictureFileName(const QString& path) {
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

// The one local file a drag carries; empty for anything else.
QString DraggedFile(const QMimeData* data) {
    // Exactly one local file is wanted. Two files dragged together give an empty path, which
    // matches no suffix, so HandleFileDrag declines the drag.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

}  // namespace

void TPasport::PrepareOpening() {
    // Dropped files are taken wherever they land, also on an edit that would take their name.
    setAcceptDrops(true);
    installEventFilter(this);
    // Covers only the children that exist now, so the pages must be built before this runs.
    // Children that do not accept drops need no filter: Qt offers the drag to the nearest parent
    // that does, in the end this window.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops()) {
            child->installEventFilter(this);
        }
    }
}

void TPasport::OpenButtonClick() {
    const std::optional<QString> chosen =
        m_platform.ChoosePassportFile(this, PassportOpenRequest(m_lastPassportFolder));
    if (chosen && !chosen->isEmpty()) {
        OpenPassportFile(*chosen);
    }
}

void TPasport::OpenPassportFile(const QString& path) {
    const PassportReadResult result = ReadPassportFile(path);
    if (!result.Accepted()) {
        m_platform.ShowMessage(this, {PassportProblemsMessage(path, result.problems),
                                      QStringLiteral("Ошибка"), Platform::Icon::Error});
        return;
    }
    // Asked only after the file was accepted, so nobody has to agree to a replacement that then
    // fails on an unreadable file.
    if (m_pages.HoldsInput()) {
        const Platform::Message question{
            QStringLiteral("Заменить введенные данные содержимым файла?"),
            QStringLiteral("Открытие файла паспорта работы"), Platform::Icon::Question,
            Platform::Buttons::YesNo, Platform::Answer::No};
        if (m_platform.ShowMessage(this, question) != Platform::Answer::Yes) {
            return;
        }
    }
    const ReadPassport& passport = *result.passport;
    // The one step that can fail comes first, so a failure leaves the window as it was.
    if (passport.input.picturePresent) {
        // This is the working file that RemoveWorkingFiles deletes after a save. A passport
        // without a picture leaves it untouched here.
        WriteFileReplacing(m_platform.PreviewFolder() + QLatin1String(kPreviewPictureName),
                           passport.picture.jpeg);
    }
    m_pages.Load(passport);
    // Remembered last, so a refused file, a declined question or a failed write does not change
    // the folder that the next dialogs start from.
    m_lastPassportFolder = QFileInfo(path).absolutePath();
}

bool TPasport::IsOnPicturePage(const QWidget* target, QPointF position) const {
    const QWidget* page = m_pages.picture;
    // A page behind another tab still has a rectangle, so the position alone would not tell
    // whether the user sees the picture page.
    if (target == nullptr || m_ui->SectionsTabs->currentWidget() != page) {
        return false;
    }
    // The position is relative to the widget under the drag, so it goes through global coordinates
    // into those of the page.
    return page->rect().contains(page->mapFromGlobal(target->mapToGlobal(position)).toPoint());
}

bool TPasport::HandleFileDrag(QObject* target, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    // The cast holds for all three types, since Qt derives its drag enter and drag move events
    // from QDropEvent.
    auto* drag = static_cast<QDropEvent*>(event);
    const QString path = DraggedFile(drag->mimeData());
    const bool passport = IsPassportFileName(path);
    // A picture is taken only while the page has none. The same test runs on enter, move and drop,
    // so the cursor shows beforehand whether a drop would be taken.
    const bool picture = !passport && IsPictureFileName(path) &&
                         !m_pages.picture->PicturePresent() &&
                         IsOnPicturePage(qobject_cast<QWidget*>(target), drag->position());
    if (!passport && !picture) {
        return false;
    }
    // Forces a copy even if the source proposed a move, so that the source program does not remove
    // its file afterwards.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) {
        // Run once the drop has returned: the program that the file was dragged from waits for
        // it, and the command may ask questions.
        QMetaObject::invokeMethod(
            this,
            [this, path, passport] {
                // The queued call runs from the event loop, after this function has returned, so
                // it needs a guard of its own for exceptions. It uses copies of the path and the
                // kind, because the event no longer exists by then.
                RunGuarded(m_platform, this, [this, path, passport] {
                    passport ? OpenPassportFile(path) : m_pages.picture->AddPicture(path);
                });
            },
            Qt::QueuedConnection);
    }
    return true;
}
