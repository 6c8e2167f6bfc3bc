#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "LanguageChoice.h"
#include "PassportTypes.h"

namespace Ui {
class WorkInfoPage;
}
class Platform;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TSubjects;
struct PassportDocumentInput;

// The page "Информация о работе": the work's texts and contacts, its sections, and the help panel
// that shows the advice for the focused field.
class WorkInfoPage : public QWidget {
    Q_OBJECT

public:
    WorkInfoPage(Platform& platform, QWidget* parent);
    ~WorkInfoPage() override;
    Q_DISABLE_COPY_MOVE(WorkInfoPage)

    void SetSubjectsDialog(TSubjects* dialog) { m_subjects = dialog; }

    // Held state, read by the document builder and by tests.
    std::array<int, kSubjectSlots> subjectIds{};
    // The languages of linguistics as they stood at the last "Выбрать" (or in the opened file):
    // the documents carry these, never a later choice that the dialog's close box abandoned.
    LanguageChoice subjectLanguages;
    std::array<QString, kSubjectTitleCount> subjectTitles;

    // Help panel.
    void titleClick();
    void descriptionClick();
    void tech_requestClick();
    void manualClick();
    void public_post_indexClick();
    // "Выбрать".
    void Button3Click();

    void Write(PassportDocumentInput& input) const;
    void Load(const PassportDocumentInput& input);
    bool HoldsInput() const;
    std::vector<QWidget*> TabChain() const;
    // The fields that the spelling checks, and the labels that keep the size the form gives them.
    std::vector<QLineEdit*> SpelledLines() const;
    std::vector<QPlainTextEdit*> SpelledMemos() const;
    std::array<QLabel*, kSubjectSlots> SectionLabels() const;
    QLineEdit* Title() const;
    QPlainTextEdit* Description() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Binds a field's click and focus arrival to a help handler.
    void BindHelp(QWidget* field, void (WorkInfoPage::*handler)());
    // Shows the titles of subjectIds beside "Выбрать", which says them to a screen reader.
    void ShowAssignedSubjects();

    std::unique_ptr<Ui::WorkInfoPage> m_ui;
    Platform& m_platform;
    TSubjects* m_subjects = nullptr;
    std::vector<std::pair<QObject*, void (WorkInfoPage::*)()>> m_helpBindings;
};
