#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "LanguageChoice.h"
#include "PassportTypes.h"

namespace Ui {
class TSubjects;
}
class QCheckBox;

// The festival section dialog: created hidden at start-up, shown modally by the passport window,
// never reset. It keeps the festival's rules on which sections may be combined while the user
// clicks and validates nothing when it closes.
class TSubjects : public QDialog {
    Q_OBJECT

public:
    explicit TSubjects(QWidget* parent = nullptr);
    ~TSubjects() override;
    Q_DISABLE_COPY_MOVE(TSubjects)

    // Whether the box of an assignable section (ids 1..22 and 24) is checked; false for other ids.
    bool IsSubjectChecked(int id) const;

    // The language boxes as they stand now; the document asks when it is built, so no copy of
    // them goes stale.
    LanguageChoice CurrentLanguages() const;

    // Puts the boxes as the user's clicks leave them for the assigned ids and languages of an
    // opened passport, every box enabled as the rules say. Linguistics is checked only with a
    // language, as the rules tie the two; a passport that holds it without one (the dialog was
    // changed and closed without "Выбрать") leaves it unchecked here.
    void ShowChoice(const std::array<int, kSubjectSlots>& ids, const LanguageChoice& languages);

    // Click handlers, bound to the users' clicks only (QAbstractButton::clicked): each sets the
    // states its rule asks for from code and then runs the next rule itself.
    void SubjectCheckBoxClick();
    void SubjectLingvoCheckBoxClick();
    void SubjectSubLingvoCheckBoxClick();
    void SubjectLingvoOtherCheckBoxClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* Box(int number) const;
    int CheckedMainCount() const;
    bool AnyLanguageChecked() const;
    void ApplyOtherLanguageField();
    void ConnectHandlers();

    std::unique_ptr<Ui::TSubjects> m_ui;
    std::array<QCheckBox*, kOtherLanguageBox + 1> m_boxes{};  // by number; 0 and 23 stay empty
};
