#pragma once

#include <QPointF>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "LanguageChoice.h"
#include "PassportPages.h"
#include "PassportTypes.h"

struct PassportDocumentInput;
struct ReadPassport;

namespace Ui {
class TPasport;
}
class ParticipantGroup;
class Platform;
class QLineEdit;
class QPlainTextEdit;
class TSubjects;
class TForm1;

// The passport window: the frame around the four pages (each holds its own part of the passport)
// with the commands that open, preview and save the whole.
class TPasport : public QWidget {
    Q_OBJECT

    // First, as the pages are made before the held state below can refer to theirs.
    std::unique_ptr<Ui::TPasport> m_ui;
    Platform& m_platform;
    PassportPages m_pages;

public:
    explicit TPasport(Platform& platform, QWidget* parent = nullptr);
    ~TPasport() override;
    Q_DISABLE_COPY_MOVE(TPasport)

    // The two dialogs are created after the window; the window's handlers reach them from here on.
    void AttachDialogs(TSubjects* subjects, TForm1* form1);

    // The clock of the document's "stored" time, in seconds since 1970; tests set a fixed one.
    void SetClock(std::function<qint64()> clock);

    // Everything the document builder reads, gathered from the pages at this moment.
    PassportDocumentInput GatherDocumentInput() const;

    // The free-text fields that the spelling checks.
    std::vector<QLineEdit*> SpelledLines() const { return m_pages.SpelledLines(); }
    std::vector<QPlainTextEdit*> SpelledMemos() const { return m_pages.SpelledMemos(); }

    // The pages' held state, read by the document builder and by tests.
    std::array<ParticipantRecord, kMaxAuthors>& FAuthors;
    std::array<ParticipantRecord, kMaxTeachers>& FTeachers;
    std::array<int, kSubjectSlots>& FSubjectIds;
    LanguageChoice& FSubjectLanguages;
    std::array<QString, kSubjectTitleCount>& FSubjectTitles;
    int FSchoolYearId = kSchoolYear2013Id;

    // Field help panel.
    void titleClick();
    void descriptionClick();
    void tech_requestClick();
    void manualClick();
    void public_post_indexClick();

    // Authors and teachers.
    void AuthorAddClick();
    void AuthorDeleteClick();
    void AuthorSelectClick();
    void AuthorsLastnameChange();
    void AuthorsNameChange();
    void AuthorsPatronymicChange();
    void TeacherAddClick();
    void TeacherDeleteClick();
    void TeacherSelectClick();
    void TeachersLastnameChange();
    void TeachersNameChange();
    void TeachersPatronymicChange();

    // Sections.
    void Button3Click();

    // Work picture.
    void AddImgClick();
    void DelImgClick();

    // Commands.
    void OpenButtonClick();
    void SaveButtonClick();
    void PreviewClick();

    // Replaces the passport in the window with the one in the file, after asking when the window
    // holds input; a file that cannot be read or is refused leaves the window as it was. The open
    // command and a dropped passport file end here.
    void OpenPassportFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab walk the one chain of TabChain() on every page.
    bool focusNextPrevChild(bool next) override;

private:
    // The window's focus order: every control that Tab can reach, on all pages, in order.
    std::vector<QWidget*> TabChain() const;
    ParticipantGroup& Authors() const;
    ParticipantGroup& Teachers() const;
    void AddPages();
    void ConnectHandlers();
    template <typename Handler>
    void Guarded(Handler&& handler);

    // --- opening ---
    void PrepareOpening();
    bool IsOnPicturePage(const QWidget* target, QPointF position) const;
    // Takes a dragged passport file anywhere and a JPEG on the picture page; true when handled.
    bool HandleFileDrag(QObject* target, QEvent* event);

    // --- save and preview ---
    // Asks before a save replaces an existing file that the save dialog did not ask about.
    bool ConfirmReplacing(const QString& path);
    // Deletes the working files after a confirmed save.
    void RemoveWorkingFiles(const QString& savedPath);
    // Tells where the preview page lies when no program could open it.
    void ReportPreviewNotOpened(const QString& page);

    std::function<qint64()> m_clock;
    QString m_lastPassportFolder;  // where a passport was last saved or opened in this run
};
