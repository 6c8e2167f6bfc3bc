#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "PassportTypes.h"

struct PassportDocumentInput;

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

    // The two dialogs are created after the window; the window's handlers reach them from here on.
    void AttachDialogs(TSubjects* subjects, TForm1* form1);

    // The clock of the document's "stored" time, in seconds since 1970; tests set a fixed one.
    void SetClock(std::function<qint64()> clock);

    // Everything the document builder reads, gathered from the controls, the held state and the
    // section dialog's language boxes at this moment.
    PassportDocumentInput GatherDocumentInput() const;

    // Held state, read by the document builder and by tests.
    std::array<ParticipantRecord, kMaxAuthors> FAuthors;
    std::array<ParticipantRecord, kMaxTeachers> FTeachers;
    std::array<int, kSubjectSlots> FSubjectIds{};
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
    void SaveButtonClick();
    void PreviewClick();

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

    // --- picture: private helpers and state ---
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

    std::unique_ptr<Ui::TPasport> m_ui;
    Platform& m_platform;
    TSubjects* m_subjects = nullptr;
    TForm1* m_form1 = nullptr;
    std::function<qint64()> m_clock;
    std::vector<std::pair<QObject*, void (TPasport::*)()>> m_helpBindings;
};
