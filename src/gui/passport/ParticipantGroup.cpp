/*
 * Keeps a list box in step with a row of records: the entry at row i shows the identifier of
 * record i. Prepare has to run before the group is used, as it supplies the records, the role and
 * the platform and connects the handlers. Selecting an entry loads its record into the three name
 * edits, and a change in an edit is stored back into the record of the current row. Adding also
 * searches the other group, when there is one, and refuses an identifier listed there. Where
 * entries and records change together, the list's signals are blocked so that no handler sees them
 * out of step.
 */
#include "ParticipantGroup.h"

#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>

#include "CodePages.h"
#include "FieldColours.h"
#include "FieldLimits.h"
#include "ParticipantId.h"
#include "PassportStyle.h"
#include "Platform.h"
#include "TForm1.h"
#include "ui_ParticipantGroup.h"

namespace {

// Rewrites whatever enters a name edit, typed, pasted or loaded, into what the held record keeps of
// it, so the edit never shows a character that the record would lose. The cursor stays after the
// same typed text.
class CodePageValidator final : public QValidator {
public:
    using Conversion = QString (*)(const QString&);

    CodePageValidator(Conversion convert, QObject* parent)
        : QValidator(parent), m_convert(convert) {}

    // Every input is acceptable, so no keystroke is refused; the text is only rewritten. The part
    // before the cursor is converted by itself to measure the cursor's new place: if 5 characters
    // there become 4, the cursor moves from 5 to 4.
    State validate(QString& input, int& position) const override {
        const int before = int(m_convert(input.left(position)).size());
        input = m_convert(input);
        position = qBound(0, before, int(input.size()));
        return Acceptable;
    }

private:
    Conversion m_convert;
};

// List rows of a fixed height, whatever the style's own spacing would make of the font.
class FixedRowHeight final : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the height is fixed; the width still follows the entry.
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

constexpr int kListRowHeight = 13;
constexpr int kNameFields = 3;
// In the same order as NameEdits(), so one field index from 0 to 2 picks both the edit and the
// record member it shows.
constexpr QByteArray ParticipantRecord::*kNameMembers[kNameFields] = {
    &ParticipantRecord::surname, &ParticipantRecord::name, &ParticipantRecord::patronymic};

// A list's current entry is the one the edits and the delete button act on, so it never loses its
// highlight: a Ctrl+click on it or a click below the entries would otherwise unmark it.
void KeepCurrentEntrySelected(QListWidget* list) {
    // Selecting the entry fires this signal once more; that second run finds a selection and
    // stops.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
        QListWidgetItem* current = list->currentItem();
        if (current != nullptr && list->selectedItems().isEmpty()) {
            current->setSelected(true);
        }
    });
}

}  // namespace

ParticipantGroup::ParticipantGroup(QWidget* parent)
    : QGroupBox(parent), m_ui(std::make_unique<Ui::ParticipantGroup>()) {
    m_ui->setupUi(this);
}

ParticipantGroup::~ParticipantGroup() = default;

// The records are referred to, not copied, so they have to outlive the group's use of them. Their
// number is the limit on entries.
void ParticipantGroup::Prepare(const ParticipantRole& role, std::span<ParticipantRecord> records,
                               Platform& platform) {
    m_role = role;
    m_records = records;
    m_platform = &platform;
    Ui::ParticipantGroup& ui = *m_ui;
    // Every group is built from the same form and starts with the same object names; the role's
    // names let a lookup by name tell the groups apart.
    setObjectName(QLatin1String(role.groupName));
    for (auto [control, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {ui.idLabel, role.idLabelName},
             {ui.surnameLabel, role.surnameLabelName},
             {ui.nameLabel, role.nameLabelName},
             {ui.patronymicLabel, role.patronymicLabelName},
             {ui.list, role.listName},
             {ui.add, role.addName},
             {ui.remove, role.removeName},
             {ui.surname, role.nameEditNames[0]},
             {ui.name, role.nameEditNames[1]},
             {ui.patronymic, role.nameEditNames[2]}}) {
        control->setObjectName(QLatin1String(name));
    }
    ui.remove->setGeometry(role.removeGeometry);
    for (QLineEdit* edit : NameEdits()) {
        edit->resize(role.nameEditWidth, edit->height());
        edit->setMaxLength(kNameLimit);
        SetFieldColour(edit, FieldColour::ButtonFace);
    }
    // Each validator is a child of its edit and is deleted with it. Only the patronymic's
    // conversion depends on the role.
    ui.surname->setValidator(new CodePageValidator(&ThroughWindows1251, ui.surname));
    ui.name->setValidator(new CodePageValidator(&ThroughWindows1251, ui.name));
    ui.patronymic->setValidator(new CodePageValidator(role.patronymicConversion, ui.patronymic));
    ui.list->setItemDelegate(new FixedRowHeight(kListRowHeight, ui.list));
    // Digits are of one width in the font: any identifier is as wide as this one.
    FitEntriesInWidth(ui.list, QStringLiteral("000-000-000"));
    KeepCurrentEntrySelected(ui.list);
    ui.add->setEnabled(Count() < int(m_records.size()));
    // Connected last, so none of the settings above runs a click or change handler.
    ConnectHandlers();
}

void ParticipantGroup::ConnectHandlers() {
    const auto on = [this](auto* sender, auto signal, auto handler) {
        // window() is asked at each signal, so it names the window that holds the group at that
        // moment, not the one at connection time.
        connect(sender, signal, this,
                [this, handler] { RunGuarded(*m_platform, window(), [handler] { handler(); }); });
    };
    on(m_ui->add, &QPushButton::clicked, [this] { AddClick(); });
    on(m_ui->remove, &QPushButton::clicked, [this] { DeleteClick(); });
    // This signal also comes from keyboard moves, and with row -1 when no entry is current, which
    // SelectClick ignores.
    on(m_ui->list, &QListWidget::currentRowChanged, [this] { SelectClick(); });
    const std::array<QLineEdit*, kNameFields> edits = NameEdits();
    for (int field = 0; field < kNameFields; ++field) {
        on(edits[field], &QLineEdit::textChanged, [this, field] { NameChange(field); });
    }
}

int ParticipantGroup::Count() const {
    return m_ui->list->count();
}

std::array<QLineEdit*, 3> ParticipantGroup::NameEdits() const {
    return {m_ui->surname, m_ui->name, m_ui->patronymic};
}

// Compares the whole text, so the identifier must already be in its stored form; -1 means it is
// not listed.
int ParticipantGroup::RowOf(const QString& id) const {
    for (int row = 0; row < m_ui->list->count(); ++row) {
        if (m_ui->list->item(row)->text() == id) {
            return row;
        }
    }
    return -1;
}

void ParticipantGroup::ShowCount() {
    // Both values go into one arg call, so a percent sign inside the title is not taken for a
    // place marker.
    setTitle(QStringLiteral("%1 (%2)").arg(m_role.title, QString::number(Count())));
}

// Every return before the entry is added leaves both lists and their records as they were; at most
// a selection moves to the entry that already has the identifier.
void ParticipantGroup::AddClick() {
    // The button is disabled at the limit; the records could not take one more.
    if (m_idDialog == nullptr || Count() >= int(m_records.size())) {
        return;
    }
    // The dialog is kept between uses, so the previous identifier has to be cleared.
    m_idDialog->AddID()->setText(QString());
    if (m_platform->ShowModal(*m_idDialog) != QDialog::Accepted) {
        return;
    }
    const std::optional<QByteArray> stored =
        CheckParticipantId(NormalizeParticipantId(m_idDialog->AddID()->text()));
    if (!stored) {
        m_platform->ShowMessage(window(), {QStringLiteral("Введен ошибочный ID"),
                                           QStringLiteral("Ошибка"), Platform::Icon::Error});
        return;
    }
    const QString id = QString::fromLatin1(*stored);
    if (const int row = RowOf(id); row >= 0) {
        SelectRow(row);
        return;
    }
    if (const int row = m_other != nullptr ? m_other->RowOf(id) : -1; row >= 0) {
        m_other->SelectRow(row);
        m_platform->ShowMessage(window(), {m_role.listedInOtherMessage, QStringLiteral("Ошибка")});
        return;
    }

    m_ui->list->addItem(id);
    const int count = Count();
    // The count already includes the new entry: with two listed before, it is 3 and the record
    // goes into slot 2. This must precede SelectRow, which loads the names from that slot.
    m_records[count - 1] = ParticipantRecord{*stored, {}, {}, {}};
    // Directly connected listeners run here, with entry and record in place but the entry not yet
    // selected and the title still showing the old count.
    Q_EMIT EntryAdded(id);
    SelectRow(count - 1);
    ShowCount();
    if (count >= int(m_records.size())) {
        m_ui->add->setEnabled(false);
    }
    if (m_ui->list->currentRow() >= 0) {
        m_ui->remove->setEnabled(true);
    }
}

// Loads the names even if the row is already current, a case in which the list would send no
// change signal.
void ParticipantGroup::SelectRow(int row) {
    // The handler runs once, here, rather than again from the list's own change signal.
    {
        const QSignalBlocker quiet(m_ui->list);
        m_ui->list->setCurrentRow(row);
    }
    SelectClick();
}

void ParticipantGroup::SelectClick() {
    const int row = m_ui->list->currentRow();
    if (row < 0) {
        return;
    }
    m_ui->remove->setEnabled(true);
    // Loading fires the edits' change handlers, which store the same text back.
    const std::array<QLineEdit*, kNameFields> edits = NameEdits();
    for (int field = 0; field < kNameFields; ++field) {
        // NameChange stores only the field whose edit changed, so the members still waiting to be
        // loaded are not overwritten.
        edits[field]->setText(FromWindows1251(m_records[row].*kNameMembers[field]));
    }
    SetNamesUsable(true);
}

void ParticipantGroup::NameChange(int field) {
    const int row = m_ui->list->currentRow();
    // Without a current entry the text belongs to no record and is not stored, as when the edits
    // are cleared after the last deletion.
    if (row < 0 || row >= int(m_records.size())) {
        return;
    }
    m_records[row].*kNameMembers[field] = ToWindows1251(NameEdits()[field]->text());
    // Also sent while SelectClick loads a different text, not only when the user types.
    Q_EMIT NamesChanged();
}

void ParticipantGroup::DeleteClick() {
    const int removed = m_ui->list->currentRow();
    if (removed < 0) {
        return;
    }
    const Platform::Answer answer = m_platform->ShowMessage(
        window(), {m_role.deleteQuestion, m_role.deleteCaption, Platform::Icon::Question,
                   Platform::Buttons::YesNo, Platform::Answer::Yes});
    if (answer != Platform::Answer::Yes) {
        return;
    }
    {
        // The records move up only below; nothing may be loaded or stored in between.
        const QSignalBlocker quiet(m_ui->list);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_ui->list->takeItem(removed);
    }
    const int count = Count();
    ShowCount();
    m_ui->remove->setEnabled(false);
    m_ui->add->setEnabled(true);
    // With A, B, C, D listed, deleting row 1 leaves a count of 3: slot 1 takes C, slot 2 takes D,
    // and slot 3, still holding D, is blanked after the loop.
    for (int slot = removed; slot < count; ++slot) {
        m_records[slot] = m_records[slot + 1];
    }
    m_records[count] = ParticipantRecord{};
    // Sent after the records have moved up, so a listener that reads them by row finds the new
    // order.
    Q_EMIT EntryRemoved(removed, count);
    // The edits stay locked if the list is now empty; otherwise SelectRow below unlocks them and
    // enables the delete button again.
    SetNamesUsable(false);
    if (count == 0) {
        for (QLineEdit* edit : NameEdits()) {
            edit->clear();
        }
        return;
    }
    // The entry above takes over: deleting row 2 selects row 1, while deleting row 0 selects the
    // new row 0.
    SelectRow(removed > 0 ? removed - 1 : 0);
}

void ParticipantGroup::SetNamesUsable(bool usable) {
    for (QLineEdit* edit : NameEdits()) {
        // Read-only rather than disabled, so the text can still be selected and copied, and code
        // can still set it.
        edit->setReadOnly(!usable);
        SetFieldColour(edit, usable ? FieldColour::Window : FieldColour::ButtonFace);
    }
}

// Returns copies in list order, so later edits in the group do not reach the caller's records.
std::vector<ParticipantRecord> ParticipantGroup::Listed() const {
    const auto used = std::min(std::size_t(Count()), m_records.size());
    return {m_records.begin(), m_records.begin() + std::ptrdiff_t(used)};
}

// Sends neither EntryAdded nor EntryRemoved, though loading the selected entry's names can send
// NamesChanged.
void ParticipantGroup::Load(const std::vector<ParticipantRecord>& records) {
    {
        // Nothing may be loaded or stored while the entries are replaced.
        const QSignalBlocker quiet(m_ui->list);
        m_ui->list->clear();
        for (const ParticipantRecord& record : records) {
            m_ui->list->addItem(QString::fromLatin1(record.id));
        }
    }
    // Blanking everything first keeps old records from surviving behind a shorter list: with 5
    // slots and 2 records loaded, slots 2 to 4 end up blank.
    std::fill(m_records.begin(), m_records.end(), ParticipantRecord{});
    std::copy_n(records.begin(), std::min(records.size(), m_records.size()), m_records.begin());
    const int count = Count();
    ShowCount();
    m_ui->add->setEnabled(count < int(m_records.size()));
    m_ui->remove->setEnabled(false);
    SetNamesUsable(false);
    if (count == 0) {
        for (QLineEdit* edit : NameEdits()) {
            edit->clear();
        }
        return;
    }
    // Adding the entries one after another leaves the last one selected, its names ready.
    SelectRow(count - 1);
}

// The controls are listed whatever their state, the delete button even while it is disabled.
std::vector<QWidget*> ParticipantGroup::TabChain() const {
    return {m_ui->list, m_ui->add, m_ui->remove, m_ui->surname, m_ui->name, m_ui->patronymic};
}
