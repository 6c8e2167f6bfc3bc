/*
 * Brings a passport file into the window, from the open command, its Ctrl+O shortcut or a dropped
 * file. All of these go through OpenPassportFile, which reads and checks the file, asks before
 * replacing input, writes the picture's working file and then lets LoadPassport fill the controls
 * and held members. Drag events are judged by HandleFileDrag, which also accepts a JPEG on the
 * picture page, and the resulting command is queued until the drop has finished.
 */
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QShortcut>

#include "Memos.h"
#include "Platform.h"
#include "SafeFiles.h"
#include "SaveChecks.h"
#include "TPasport.h"
#include "TSubjects.h"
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
    // A drag of two files or of a web link gives an empty path, which fails both name tests and so
    // is left to the normal handling.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

}  // namespace

// Must run after the child widgets exist, because findChildren sees just those present now.
// Children that accept drops get the filter too: they receive drag events before the window does.
void TPasport::PrepareOpening() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { RunGuarded(m_platform, this, [this] { OpenButtonClick(); }); });
    // Dropped files are taken wherever they land, also on an edit that would take their name.
    setAcceptDrops(true);
    installEventFilter(this);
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
    // The result owns the passport that is referred to further down, so it has to live until
    // loading is done.
    const PassportReadResult result = ReadPassportFile(path);
    if (!result.Accepted()) {
        m_platform.ShowMessage(this, {PassportProblemsMessage(path, result.problems),
                                      QStringLiteral("Ошибка"), Platform::Icon::Error});
        return;
    }
    // Asked after the file has been accepted, so the user is not asked to give up input for a file
    // that cannot be loaded.
    if (HoldsInput()) {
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
        WriteFileReplacing(m_platform.PreviewFolder() + QLatin1String(kPreviewPictureName),
                           passport.picture.jpeg);
    }
    LoadPassport(passport);
    // Reached after a successful load, so a refused file or a No answer does not change the folder
    // offered next.
    m_lastPassportFolder = QFileInfo(path).absolutePath();
}

// True as soon as one text field, memo, participant list, first subject slot or picture holds
// something. An id of 0 in the first slot means that no subject is assigned.
bool TPasport::HoldsInput() const {
    for (const QLineEdit* edit :
         {m_ui->title, m_ui->tech_request, m_ui->public_post_index, m_ui->public_post_address,
          m_ui->public_phone, m_ui->public_email, m_ui->WorkImgSign}) {
        if (!edit->text().isEmpty()) {
            return true;
        }
    }
    for (const QPlainTextEdit* memo : {m_ui->description, m_ui->manual, m_ui->Notes}) {
        if (!ReadMemoText(memo).isEmpty()) {
            return true;
        }
    }
    return m_ui->AuthorsListBox->count() > 0 || m_ui->TeachersListBox->count() > 0 ||
           FSubjectIds[0] != 0 || PicturePresent();
}

// Overwrites the fields without asking; OpenPassportFile has already asked and written the
// picture's file.
void TPasport::LoadPassport(const ReadPassport& passport) {
    const PassportDocumentInput& input = passport.input;
    m_ui->title->setText(input.title);
    m_ui->description->setPlainText(input.description);
    m_ui->tech_request->setText(input.techRequest);
    m_ui->manual->setPlainText(input.manual);
    m_ui->public_post_index->setText(input.postIndex);
    m_ui->public_post_address->setText(input.postAddress);
    m_ui->public_phone->setText(input.phone);
    m_ui->public_email->setText(input.email);
    m_ui->Notes->setPlainText(input.notes);

    // The held ids must be set before ShowAssignedSubjects, which draws its labels from them.
    FSubjectIds = input.subjectIds;
    FSubjectLanguages = input.languages;
    ShowAssignedSubjects();
    // The pointer is null until AttachDialogs has run. The subjects dialog is given the same
    // choice, so that it agrees with the window.
    if (m_subjects != nullptr) {
        m_subjects->ShowChoice(input.subjectIds, input.languages);
    }

    if (input.picturePresent) {
        // An old picture is removed before the new one is shown, and the area is resized before
        // ShowPicture, which expects it to have its final size already.
        if (PicturePresent()) {
            DelImgClick();
        }
        ResizePictureArea(input.pictureWidth, input.pictureHeight);
        ShowPicture(passport.picture.pixels, input.pictureBase64);
        m_ui->WorkImgSign->setText(input.pictureCaption);
    } else if (PicturePresent()) {
        DelImgClick();
    }

    LoadParticipants(input.authors, input.teachers, input.leaderIndex);
}

// The position is relative to target, which may be a child of the page or the window itself, so it
// is mapped through global coordinates. A target lying at (100, 50) on the page turns (10, 10)
// into (110, 60).
bool TPasport::IsOnPicturePage(const QWidget* target, QPointF position) const {
    const QWidget* page = m_ui->PictureTSh;
    if (target == nullptr || m_ui->SectionsTabs->currentWidget() != page) {
        return false;
    }
    return page->rect().contains(page->mapFromGlobal(target->mapToGlobal(position)).toPoint());
}

bool TPasport::HandleFileDrag(QObject* target, QEvent* event) {
    const auto type = event->type();
    // This test must precede the cast below: drag enter and drag move events derive from
    // QDropEvent, but other events do not.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const QString path = DraggedFile(drag->mimeData());
    const bool passport = IsPassportFileName(path);
    // A JPEG is refused while a picture is present, so it has to be deleted before another can be
    // dropped.
    const bool picture = !passport && IsPictureFileName(path) && !PicturePresent() &&
                         IsOnPicturePage(qobject_cast<QWidget*>(target), drag->position());
    if (!passport && !picture) {
        return false;
    }
    // Copy is forced so that the source program does not treat the drop as a move and delete its
    // file.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) {
        // Run once the drop has returned: the program that the file was dragged from waits for
        // it, and the command may ask questions.
        QMetaObject::invokeMethod(
            this,
            [this, path, passport] {
                RunGuarded(m_platform, this, [this, path, passport] {
                    passport ? OpenPassportFile(path) : AddPicture(path);
                });
            },
            Qt::QueuedConnection);
    }
    return true;
}
