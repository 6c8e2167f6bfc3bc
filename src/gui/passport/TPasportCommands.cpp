/*
 * Writes the passport to disk in two ways: as the user's own file, and as a preview in the working
 * folder. Both commands take a fresh GatherDocumentInput, turn it into XML and put the preview
 * template beside the result; they differ in the flag given to BuildPassportXML and in the target
 * folder. A save goes through the required fields, the file name, a possible question about
 * replacing, the writing and a check that the file exists, and only then clears the working files.
 * A preview also writes a page and hands it to the platform to open.
 */
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

#include "ApplicationTitle.h"
#include "PassportDocument.h"
#include "Platform.h"
#include "PreviewPage.h"
#include "PreviewTemplate.h"
#include "SafeFiles.h"
#include "SaveChecks.h"
#include "TPasport.h"
#include "WorkInfoPage.h"
#include "WorkingFolder.h"

namespace {

// The written file is looked for this many times, a second apart, before the save is given up.
constexpr int kSaveChecks = 10;
// With ten checks of 1000 ms each, a save is given up after about 10 seconds. The pause comes
// before each check, so success too is reported after the first pause at the earliest.
constexpr int kSaveCheckPauseMs = 1000;

Platform::SaveFileRequest PassportSaveRequest(const QString& proposedName,
                                              const QString& lastFolder) {
    return {QStringLiteral("Сохранение файла паспорта работы"), proposedName,
            QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"),
            QStringLiteral("ewz.xml"), lastFolder};
}

// The folder of path, ending with a separator, so that bare names can be appended to it.
QString FolderOf(const QString& path) {
    // absolutePath() drops the file name and the separator before it: "/home/a/work.xml" gives
    // "/home/a", and the result is "/home/a/".
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

// Compares canonical paths, so links and different spellings of one folder count as the same.
// canonicalFilePath() is empty for a path that does not exist; without the isEmpty() test two
// absent folders would compare equal.
bool IsSameFolder(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void TPasport::SaveButtonClick() {
    // Checked before the file dialog opens, so the user is not asked for a name while required
    // fields are still empty.
    const QString missing = CollectMissingFields(m_pages.Required());
    if (!missing.isEmpty()) {
        m_platform.ShowMessage(
            this, {IncompleteInputMessage(missing), QStringLiteral("Неполная информация"),
                   Platform::Icon::Warning});
        return;
    }
    const std::optional<QString> chosen = m_platform.ChooseSaveFile(
        this,
        PassportSaveRequest(ProposeFileName(m_pages.work->Title()->text()), m_lastPassportFolder));
    // No value and an empty name both end the command with nothing written and the remembered
    // folder unchanged.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const QString path = WithPassportSuffix(*chosen);
    // The dialog asked about the name it returned; a name we lengthened is asked about here.
    if (path != *chosen && QFileInfo::exists(path) && !ConfirmReplacing(path)) {
        return;
    }

    // If the writing throws, the lines below are skipped: the remembered folder stays as it was
    // and the working files are not removed. There is no catch in this method, so the exception
    // goes on to the caller.
    WritePassportFile(path, BuildPassportXML(GatherDocumentInput(), false));
    m_lastPassportFolder = QFileInfo(path).absolutePath();
    WritePreviewTemplate(FolderOf(path));

    for (int check = 0; check < kSaveChecks; ++check) {
        m_platform.Wait(kSaveCheckPauseMs);
        if (QFileInfo::exists(path)) {
            m_platform.ShowMessage(
                this, {QStringLiteral("Электронный паспорт работы успешно сохранен как: ") +
                           QDir::toNativeSeparators(path),
                       QStringLiteral("Паспорт сохранен"), Platform::Icon::Information});
            // Reached only once the file has been seen on disk. When all the checks fail, the
            // working files stay where they are.
            RemoveWorkingFiles(path);
            return;
        }
    }
    m_platform.ShowMessage(
        this, {QStringLiteral("Ошибка записи файла на диск.\nПаспорт работы не сохранен."),
               QStringLiteral("Ошибка записи"), Platform::Icon::Error});
}

// No is the preset answer, and anything but Yes counts as a refusal, which makes SaveButtonClick
// return before it writes.
bool TPasport::ConfirmReplacing(const QString& path) {
    const Platform::Message question{QStringLiteral("Файл «%1» уже существует.\nЗаменить его?")
                                         .arg(QDir::toNativeSeparators(path)),
                                     QStringLiteral("Сохранение файла паспорта работы"),
                                     Platform::Icon::Warning, Platform::Buttons::YesNo,
                                     Platform::Answer::No};
    return m_platform.ShowMessage(this, question) == Platform::Answer::Yes;
}

void TPasport::RemoveWorkingFiles(const QString& savedPath) {
    QString folder;
    try {
        folder = m_platform.PreviewFolder();
    } catch (const AppError&) {
        return;  // the working files cannot be reached, so there is nothing to clear
    }
    // A passport saved into the working folder itself keeps what the save has just written there.
    const bool savedHere = IsSameFolder(FolderOf(savedPath), folder);
    // Matters only when the passport was saved into the working folder. A passport saved there
    // under kPreviewDocumentName keeps that document and the stylesheet, while the picture and the
    // page are still removed.
    const QString savedName = QFileInfo(savedPath).fileName();
    for (const char* name :
         {kPreviewPictureName, kPreviewDocumentName, kPreviewStylesheetName, kPreviewPageName}) {
        const QString fileName = QString::fromLatin1(name);
        if (savedHere &&
            (fileName == savedName || fileName == QLatin1String(kPreviewStylesheetName))) {
            continue;
        }
        RemoveFileIfPresent(folder + fileName);
    }
}

void TPasport::PreviewClick() {
    try {
        // File names are appended to this folder directly, here and in RemoveWorkingFiles, so
        // PreviewFolder() has to return it with a trailing separator.
        const QString folder = m_platform.PreviewFolder();
        WritePassportFile(folder + QLatin1String(kPreviewDocumentName),
                          BuildPassportXML(GatherDocumentInput(), true));
        WritePreviewTemplate(folder);
        WritePreviewPage(folder);
        const QString page = folder + QLatin1String(kPreviewPageName);
        // The callback may run after the window is gone. QPointer turns null when the window is
        // destroyed, and the page path is captured by value, so neither depends on this call still
        // being active.
        m_platform.OpenDocument(page, [window = QPointer<TPasport>(this), page] {
            if (window) {
                window->ReportPreviewNotOpened(page);
            }
        });
    } catch (const AppError& error) {
        ShowStandardException(m_platform, this, error.message());
    } catch (...) {
        // Failures other than AppError carry no text that could be shown here, so they get a
        // general message instead of leaving the command.
        m_platform.ShowMessage(this, {QStringLiteral("Ошибка предпросмотра"), ApplicationTitle(),
                                      Platform::Icon::None});
    }
}

void TPasport::ReportPreviewNotOpened(const QString& page) {
    m_platform.ShowMessage(
        this, {QStringLiteral("Страницу предпросмотра не удалось открыть: не найдена программа "
                              "для её показа.\n\nСтраница записана в файл\n%1\n\nОткройте "
                              "этот файл в браузере.")
                   .arg(QDir::toNativeSeparators(page)),
               QStringLiteral("Предпросмотр"), Platform::Icon::Warning});
}
