/*
 * Runs the page with the work's texts, contacts and sections. The texts live in the widgets, while
 * the chosen sections and languages are held in subjectIds and subjectLanguages, from which
 * ShowAssignedSubjects redraws the labels. The held choice changes in two places: when the
 * subjects dialog is accepted and when Load takes over a passport. Write copies widgets and held
 * state into the document input, and Load does the reverse. Help texts are shown by an event
 * filter that looks up the focused or clicked field in a list of bindings.
 */
#include "WorkInfoPage.h"

#include <QAccessible>
#include <QDialog>
#include <QEvent>

#include "FieldHelp.h"
#include "FieldLimits.h"
#include "Memos.h"
#include "PageLook.h"
#include "PassportDocument.h"
#include "Platform.h"
#include "TSubjects.h"
#include "ui_WorkInfoPage.h"

WorkInfoPage::WorkInfoPage(Platform& platform, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::WorkInfoPage>()), m_platform(platform) {
    m_ui->setupUi(this);
    Ui::WorkInfoPage& ui = *m_ui;
    // The limit applies to typing and also to setText(), so Load cannot put a longer text into
    // these fields: QLineEdit cuts it at the limit.
    for (auto [edit, limit] : std::initializer_list<std::pair<QLineEdit*, int>>{
             {ui.title, kTitleLimit},
             {ui.tech_request, kTechRequestLimit},
             {ui.public_post_index, kPostIndexLimit},
             {ui.public_post_address, kPostAddressLimit},
             {ui.public_phone, kPhoneLimit},
             {ui.public_email, kEmailLimit}}) {
        edit->setMaxLength(limit);
    }
    ui.description->setMaxLength(kMemoLimit);
    ui.manual->setMaxLength(kMemoLimit);
    ShowAsHelpText(ui.HelpMemo);
    // A screen reader names each field by its label (the labels' buddies in the form) and reads
    // the field's help, which the panel shows only for the focused field, as its description.
    for (const auto& [field, help] : std::initializer_list<std::pair<QWidget*, QString>>{
             {ui.title, FieldHelp::Title()},
             {ui.description, FieldHelp::Description()},
             {ui.tech_request, FieldHelp::TechRequest()},
             {ui.manual, FieldHelp::Manual()},
             {ui.public_post_index, FieldHelp::Contacts()},
             {ui.public_post_address, FieldHelp::Contacts()},
             {ui.public_phone, FieldHelp::Contacts()},
             {ui.public_email, FieldHelp::Contacts()}}) {
        field->setAccessibleDescription(ForMemo(help));
    }
    // ShowAssignedSubjects looks titles up in this table by subject id, so it is filled first. At
    // this point all ids are 0, and the call below shows only the placeholder.
    subjectTitles = SubjectTitleTable();
    ShowAssignedSubjects();

    // window() is evaluated at the click and not here, because the page may be placed inside
    // another window after construction.
    connect(ui.Button3, &QPushButton::clicked, this,
            [this] { RunGuarded(m_platform, window(), [this] { Button3Click(); }); });
    BindHelp(ui.title, &WorkInfoPage::titleClick);
    BindHelp(ui.description, &WorkInfoPage::descriptionClick);
    BindHelp(ui.tech_request, &WorkInfoPage::tech_requestClick);
    BindHelp(ui.manual, &WorkInfoPage::manualClick);
    // The four contact fields share one help text and therefore one handler.
    for (QWidget* contact : std::initializer_list<QWidget*>{
             ui.public_post_index, ui.public_post_address, ui.public_phone, ui.public_email}) {
        BindHelp(contact, &WorkInfoPage::public_post_indexClick);
    }
}

// Defined here because the header only declares Ui::WorkInfoPage, and unique_ptr needs the
// complete type to delete it.
WorkInfoPage::~WorkInfoPage() = default;

void WorkInfoPage::BindHelp(QWidget* field, void (WorkInfoPage::*handler)()) {
    field->installEventFilter(this);
    // Filled once by the constructor and searched by eventFilter. A memo gets two entries with the
    // same handler: itself for the focus and its viewport for clicks.
    m_helpBindings.emplace_back(field, handler);
    // A memo receives its mouse clicks on its viewport.
    if (auto* memo = qobject_cast<QAbstractScrollArea*>(field)) {
        memo->viewport()->installEventFilter(this);
        m_helpBindings.emplace_back(memo->viewport(), handler);
    }
}

bool WorkInfoPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        for (const auto& [field, handler] : m_helpBindings) {
            if (field == watched) {
                // The structured binding is copied into a capture of its own, since C++17 does not
                // allow capturing it directly.
                RunGuarded(m_platform, window(), [this, handler = handler] { (this->*handler)(); });
                break;
            }
        }
    }
    // The base filter returns false, so the field still receives the event: showing help does not
    // swallow the click or the focus.
    return QWidget::eventFilter(watched, event);
}

void WorkInfoPage::titleClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Title()));
}
void WorkInfoPage::descriptionClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Description()));
}
void WorkInfoPage::tech_requestClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::TechRequest()));
}
void WorkInfoPage::manualClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Manual()));
}
void WorkInfoPage::public_post_indexClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Contacts()));
}

void WorkInfoPage::Button3Click() {
    // The button does nothing until SetSubjectsDialog has supplied the dialog. Any result but
    // Accepted returns before the held ids and languages are touched, so the earlier choice stays
    // in force.
    if (m_subjects == nullptr || m_platform.ShowModal(*m_subjects) != QDialog::Accepted) {
        return;
    }
    subjectIds.fill(0);
    subjectLanguages = m_subjects->CurrentLanguages();
    size_t slot = 0;
    // Slots are filled from the front in the order of kAssignableSubjectIds, not in the order of
    // ticking. If its second and fourth ids are checked, slot 0 gets the second, slot 1 the
    // fourth, and the rest stay 0. Checked subjects beyond the last slot are dropped.
    for (int id : kAssignableSubjectIds) {
        if (slot < subjectIds.size() && m_subjects->IsSubjectChecked(id)) {
            subjectIds[slot++] = id;
        }
    }
    ShowAssignedSubjects();
}

void WorkInfoPage::ShowAssignedSubjects() {
    const std::array<QLabel*, kSubjectSlots> labels = SectionLabels();
    // The first label carries the placeholder and the others are emptied, so titles from an
    // earlier, longer choice do not remain. The loop starts at 1 because index 0 is subj1.
    m_ui->subj1->setText(QStringLiteral("[ Раздел не задан ]"));
    for (size_t k = 1; k < labels.size(); ++k) {
        labels[k]->clear();
    }
    for (size_t k = 0; k < subjectIds.size(); ++k) {
        if (subjectIds[k] != 0) {
            // An id of 0 marks an empty slot. at() throws for an id outside the title table, and a
            // negative id becomes a huge index after the cast and throws as well.
            labels[k]->setText(subjectTitles.at(static_cast<size_t>(subjectIds[k])));
        }
    }
    // "Выбрать" alone does not say what it chooses: its description is the choice, which a screen
    // reader hears again as the focus comes back to the button from the dialog.
    QStringList shown;
    // Built from the labels and not from the ids, so the placeholder is included: with no section
    // chosen, the description is the text of Label5 followed by "[ Раздел не задан ]". Two
    // sections are joined as "first; second".
    for (const QLabel* label : labels) {
        if (!label->text().isEmpty()) {
            shown << label->text();
        }
    }
    const QString description =
        m_ui->Label5->text() + QLatin1Char(' ') + shown.join(QStringLiteral("; "));
    if (m_ui->Button3->accessibleDescription() != description) {
        m_ui->Button3->setAccessibleDescription(description);
    }
}

void WorkInfoPage::Write(PassportDocumentInput& input) const {
    input.title = m_ui->title->text();
    input.description = ReadMemoText(m_ui->description);
    input.techRequest = m_ui->tech_request->text();
    input.manual = ReadMemoText(m_ui->manual);
    input.postIndex = m_ui->public_post_index->text();
    input.postAddress = m_ui->public_post_address->text();
    input.phone = m_ui->public_phone->text();
    input.email = m_ui->public_email->text();
    // Taken from the held state, not from the dialog, whose check marks may differ from the last
    // accepted choice.
    input.subjectIds = subjectIds;
    input.languages = subjectLanguages;
}

void WorkInfoPage::Load(const PassportDocumentInput& input) {
    m_ui->title->setText(input.title);
    m_ui->description->setPlainText(input.description);
    m_ui->tech_request->setText(input.techRequest);
    m_ui->manual->setPlainText(input.manual);
    m_ui->public_post_index->setText(input.postIndex);
    m_ui->public_post_address->setText(input.postAddress);
    m_ui->public_phone->setText(input.phone);
    m_ui->public_email->setText(input.email);
    subjectIds = input.subjectIds;
    subjectLanguages = input.languages;
    // Must follow the assignment of subjectIds, from which the labels are drawn.
    ShowAssignedSubjects();
    // Button3Click rebuilds the ids from the dialog's check marks. Without this step, accepting
    // the dialog after opening a file would replace the loaded sections with whatever was ticked
    // before.
    if (m_subjects != nullptr) {
        m_subjects->ShowChoice(input.subjectIds, input.languages);
    }
}

bool WorkInfoPage::HoldsInput() const {
    for (const QLineEdit* edit :
         {m_ui->title, m_ui->tech_request, m_ui->public_post_index, m_ui->public_post_address,
          m_ui->public_phone, m_ui->public_email}) {
        if (!edit->text().isEmpty()) {
            return true;
        }
    }
    // Looking at the first slot is enough for a choice made in the dialog, because Button3Click
    // fills the slots without gaps. Languages alone do not count as input.
    return !ReadMemoText(m_ui->description).isEmpty() || !ReadMemoText(m_ui->manual).isEmpty() ||
           subjectIds[0] != 0;
}

std::vector<QWidget*> WorkInfoPage::TabChain() const {
    const Ui::WorkInfoPage& ui = *m_ui;
    // The order of this list is the order in which Tab visits the controls. The help panel comes
    // last, so the keyboard can reach its text too.
    return {ui.title,        ui.description,       ui.tech_request,
            ui.manual,       ui.public_post_index, ui.public_post_address,
            ui.public_phone, ui.public_email,      ui.Button3,
            ui.HelpMemo};
}

std::vector<QLineEdit*> WorkInfoPage::SpelledLines() const {
    // The contact fields are left out, so addresses, numbers and e-mail are not spell-checked.
    return {m_ui->title, m_ui->tech_request};
}

std::vector<QPlainTextEdit*> WorkInfoPage::SpelledMemos() const {
    return {m_ui->description, m_ui->manual};
}

std::array<QLabel*, kSubjectSlots> WorkInfoPage::SectionLabels() const {
    // The order matters: label k shows the title of subjectIds[k].
    return {m_ui->subj1, m_ui->subj2, m_ui->subj3, m_ui->subj4, m_ui->subj5};
}

QLineEdit* WorkInfoPage::Title() const {
    return m_ui->title;
}

QPlainTextEdit* WorkInfoPage::Description() const {
    return m_ui->description;
}
