#pragma once

#include <QPointF>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "LanguageChoice.h"
#include "PassportTypes.h"

struct PassportDocumentInput;
struct ReadPassport;
struct RgbPicture;

namespace Ui {
class TPasport;
}
class Platform;
class TSubjects;
class TForm1;
struct RequiredInput;

// The passport window: the whole editor of one passport. Every piece of the passport is either the
// content of one of its controls or a member of the small state held beside them.
class TPasport : public QWidget {
    Q_OBJECT

public:
    explicit TPasport(Platform& platform, QWidget* parent = nullptr);
    ~TPasport() override;
    Q_DISABLE_COPY_MOVE(TPasport)

    // The two dialogs are created after the window; the window's handlers reach them from here on.
    void AttachDialogs(TSubjects* subjects, TForm1* form1);

    // The clock of the document's "stored" time, in seconds since 1970; tests set a fixed one.
    void SetClock(std::function<qint64()> clock);

    // Everything the document builder reads, gathered from the controls and the held state at this
    // moment.
    PassportDocumentInput GatherDocumentInput() const;

    // Held state, read by the document builder and by tests.
    std::array<ParticipantRecord, kMaxAuthors> FAuthors;
    std::array<ParticipantRecord, kMaxTeachers> FTeachers;
    std::array<int, kSubjectSlots> FSubjectIds{};
    // The languages of linguistics as they stood at the last "Выбрать" (or in the opened file):
    // the documents carry these, never a later choice that the dialog's close box abandoned.
    LanguageChoice FSubjectLanguages;
    std::array<QString, kSubjectTitleCount> FSubjectTitles;
    int FSchoolYearId = 0;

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
    void ConnectHandlers();
    void DrawPicturePlaceholder();
    // Binds a field's click and focus arrival to a help handler.
    void BindHelp(QWidget* field, void (TPasport::*handler)());
    template <typename Handler>
    void Guarded(Handler&& handler);

    // --- participants: private helpers and state ---
    // The controls, records and texts of one of the two lists; the author and teacher handlers
    // share one routine each.
    struct ParticipantList;
    ParticipantList AuthorList();
    ParticipantList TeacherList();
    void PrepareParticipantControls();
    void AddParticipant(const ParticipantList& list, const ParticipantList& other);
    void SelectParticipant(const ParticipantList& list);
    void SelectParticipantRow(const ParticipantList& list, int row);
    void DeleteParticipant(const ParticipantList& list);
    void StoreParticipantName(const ParticipantList& list, int field);
    void SetParticipantNamesUsable(const ParticipantList& list, bool usable);
    // Fills the lists as adding their records one after another leaves them.
    void LoadParticipants(const std::vector<ParticipantRecord>& authors,
                          const std::vector<ParticipantRecord>& teachers, int leaderIndex);
    void LoadParticipantList(const ParticipantList& list,
                             const std::vector<ParticipantRecord>& records, int leaderIndex);

    // --- sections ---
    // Shows the titles of FSubjectIds in the labels subj1 to subj5.
    void ShowAssignedSubjects();

    // --- opening: private helpers and state ---
    void PrepareOpening();
    bool HoldsInput() const;
    void LoadPassport(const ReadPassport& passport);
    bool IsOnPicturePage(const QWidget* target, QPointF position) const;
    // Takes a dragged passport file anywhere and a JPEG on the picture page; true when handled.
    bool HandleFileDrag(QObject* target, QEvent* event);

    // --- picture: private helpers and state ---
    bool PicturePresent() const;
    // Adds the picture from a JPEG file, as a file chosen with "Добавить" is added.
    void AddPicture(const QString& path);
    // Shows a picture whose area has its size, and keeps its Base64 text.
    void ShowPicture(const RgbPicture& picture, const QString& base64);
    // Gives WorkImg and its bitmap the size, top-left corner fixed; the old content stays where
    // it overlaps, the rest is white.
    void ResizePictureArea(int width, int height);
    // Switches AddImg, DelImg and WorkImgSign between "a picture is present" and "no picture".
    void SetPicturePresent(bool present);

    // --- save and preview: private helpers and state ---
    // The held records of the listed authors and teachers: as many as each list box has items.
    std::vector<ParticipantRecord> ListedAuthors() const;
    std::vector<ParticipantRecord> ListedTeachers() const;
    RequiredInput GatherRequiredInput() const;
    // Asks before a save replaces an existing file that the save dialog did not ask about.
    bool ConfirmReplacing(const QString& path);
    // Deletes the working files after a confirmed save.
    void RemoveWorkingFiles(const QString& savedPath);
    // Tells where the preview page lies when no program could open it.
    void ReportPreviewNotOpened(const QString& page);

    std::unique_ptr<Ui::TPasport> m_ui;
    Platform& m_platform;
    TSubjects* m_subjects = nullptr;
    TForm1* m_form1 = nullptr;
    std::function<qint64()> m_clock;
    std::vector<std::pair<QObject*, void (TPasport::*)()>> m_helpBindings;
    QString m_lastPassportFolder;  // where a passport was last saved or opened in this run
};
