/*
 * Keeps the two participant lists, authors and teachers, in step with their held records. Thin
 * handlers pass a ParticipantList to shared routines, so both lists follow the same rules and the
 * teachers' leader choice is an optional extra. Row n of a list box belongs to slot n of its
 * record array, and to entry n of the leader combo box; each routine that adds, removes or loads
 * entries must preserve this. Selecting a row loads its names into the edits, and changes in the
 * edits are stored back into the current row's record.
 */
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>
#include <span>

#include "CodePages.h"
#include "FieldColours.h"
#include "ParticipantId.h"
#include "Platform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "ui_TPasport.h"

namespace {

// Rewrites whatever enters a name edit, typed, pasted or loaded, into what the held record keeps of
// it, so the edit never shows a character that the record would lose. The cursor stays after the
// same typed text.
class CodePageValidator final : public QValidator {
public:
    using Conversion = QString (*)(const QString&);

    CodePageValidator(Conversion convert, QObject* parent)
        : QValidator(parent), m_convert(convert) {}

    // The cursor is placed by converting the text before it on its own. If the conversion drops
    // the third character of a four-character text and the cursor stood at 3, the left part
    // shrinks to 2 and the cursor goes there. The answer is Acceptable for any input, so text is
    // rewritten and not rejected.
    State validate(QString& input, int& position) const override {
        const int before = int(m_convert(input.left(position)).size());
        input = m_convert(input);
        position = qBound(0, before, int(input.size()));
        return Acceptable;
    }

private:
    Conversion m_convert;
};

// The teacher's patronymic passes through the OEM code page as well before it is held.
QString ThroughOemAndWindows1251(const QString& text) {
    return ThroughWindows1251(ThroughOemCodePage(text));
}

constexpr int kNameFields = 3;
// Pointers to members let one loop reach the three name fields. The order must match the names
// array of ParticipantList and the field numbers 0, 1 and 2 that the change handlers pass.
constexpr QByteArray ParticipantRecord::*kNameMembers[kNameFields] = {
    &ParticipantRecord::surname, &ParticipantRecord::name, &ParticipantRecord::patronymic};

// Compares the whole text exactly, so the id must be in its normalized, stored form. Returns -1
// when no row has it.
int RowOf(const QListWidget& list, const QString& id) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text() == id) {
            return row;
        }
    }
    return -1;
}

// A list's current entry is the one the edits and the delete button act on, so it never loses its
// highlight: a Ctrl+click on it or a click below the entries would otherwise unmark it.
void KeepCurrentEntrySelected(QListWidget* list) {
    // Selecting the entry raises this signal again, but by then the selection is not empty, so the
    // second call does nothing.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
        QListWidgetItem* current = list->currentItem();
        if (current != nullptr && list->selectedItems().isEmpty()) {
            current->setSelected(true);
        }
    });
}

}  // namespace

// A short-lived view of one list, built anew for each call. The pointers and the span refer to the
// window's own controls and arrays, so writing through a const ParticipantList still changes
// FAuthors or FTeachers.
struct TPasport::ParticipantList {
    QGroupBox* group;
    QString groupTitle;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
    std::array<QLineEdit*, kNameFields> names;
    std::span<ParticipantRecord> records;  // its size is the list's limit
    QString deleteQuestion;
    QString deleteCaption;
    QString listedInOtherMessage;  // shown when the other list already holds a new identifier
    QComboBox* leader = nullptr;   // the teachers' invoice choice with its label
    QLabel* leaderLabel = nullptr;
};

// The values are matched by position to the members of ParticipantList. The two leader pointers
// are left null here, which is how the shared routines know to skip the leader steps.
TPasport::ParticipantList TPasport::AuthorList() {
    return {m_ui->AuthorsGroup,
            QStringLiteral("Авторы"),
            m_ui->AuthorsListBox,
            m_ui->AuthorAdd,
            m_ui->AuthorDelete,
            {m_ui->AuthorsLastname, m_ui->AuthorsName, m_ui->AuthorsPatronymic},
            FAuthors,
            QStringLiteral("Вы действительно хотите удалить автора из списка?"),
            QStringLiteral("Удаление автора"),
            QStringLiteral("Введенный ID уже является руководителем работы")};
}

TPasport::ParticipantList TPasport::TeacherList() {
    return {m_ui->TeachersGroup,
            QStringLiteral("Руководители"),
            m_ui->TeachersListBox,
            m_ui->TeacherAdd,
            m_ui->TeacherDelete,
            {m_ui->TeachersLastname, m_ui->TeachersName, m_ui->TeachersPatronymic},
            FTeachers,
            QStringLiteral("Вы действительно хотите удалить руководителя из списка?"),
            QStringLiteral("Удаление руководителя"),
            QStringLiteral("Введенный ID уже является автором работы"),
            m_ui->LeaderID,
            m_ui->LeaderID_Label};
}

void TPasport::PrepareParticipantControls() {
    for (QLineEdit* edit : {m_ui->AuthorsLastname, m_ui->AuthorsName, m_ui->AuthorsPatronymic,
                            m_ui->TeachersLastname, m_ui->TeachersName}) {
        // The edit is the validator's parent and deletes it; setValidator itself takes no
        // ownership.
        edit->setValidator(new CodePageValidator(&ThroughWindows1251, edit));
    }
    m_ui->TeachersPatronymic->setValidator(
        new CodePageValidator(&ThroughOemAndWindows1251, m_ui->TeachersPatronymic));
    KeepCurrentEntrySelected(m_ui->AuthorsListBox);
    KeepCurrentEntrySelected(m_ui->TeachersListBox);
}

void TPasport::AuthorAddClick() {
    AddParticipant(AuthorList(), TeacherList());
}
void TPasport::TeacherAddClick() {
    AddParticipant(TeacherList(), AuthorList());
}
void TPasport::AuthorSelectClick() {
    SelectParticipant(AuthorList());
}
void TPasport::TeacherSelectClick() {
    SelectParticipant(TeacherList());
}
void TPasport::AuthorDeleteClick() {
    DeleteParticipant(AuthorList());
}
void TPasport::TeacherDeleteClick() {
    DeleteParticipant(TeacherList());
}
void TPasport::AuthorsLastnameChange() {
    StoreParticipantName(AuthorList(), 0);
}
void TPasport::AuthorsNameChange() {
    StoreParticipantName(AuthorList(), 1);
}
void TPasport::AuthorsPatronymicChange() {
    StoreParticipantName(AuthorList(), 2);
}
void TPasport::TeachersLastnameChange() {
    StoreParticipantName(TeacherList(), 0);
}
void TPasport::TeachersNameChange() {
    StoreParticipantName(TeacherList(), 1);
}
void TPasport::TeachersPatronymicChange() {
    StoreParticipantName(TeacherList(), 2);
}

// Asks for an id in the modal dialog and appends it if it is valid and new to both lists. Every
// early return happens before anything is added, so a cancelled or refused id leaves both lists'
// entries and records unchanged.
void TPasport::AddParticipant(const ParticipantList& list, const ParticipantList& other) {
    // The button is disabled at the limit; the records could not take one more.
    if (m_form1 == nullptr || list.list->count() >= int(list.records.size())) {
        return;
    }
    // The dialog object is reused, so the id typed last time would otherwise still be there.
    m_form1->AddID()->setText(QString());
    if (m_platform.ShowModal(*m_form1) != QDialog::Accepted) {
        return;
    }
    const std::optional<QByteArray> stored =
        CheckParticipantId(NormalizeParticipantId(m_form1->AddID()->text()));
    if (!stored) {
        m_platform.ShowMessage(this, {QStringLiteral("Введен ошибочный ID"),
                                      QStringLiteral("Ошибка"), Platform::Icon::Error});
        return;
    }
    const QString id = QString::fromLatin1(*stored);
    // An id already in this list is not an error: its row is selected and no message appears.
    if (const int row = RowOf(*list.list, id); row >= 0) {
        SelectParticipantRow(list, row);
        return;
    }
    // One person cannot be both author and teacher. The existing entry is selected in the other
    // list before the message is shown.
    if (const int row = RowOf(*other.list, id); row >= 0) {
        SelectParticipantRow(other, row);
        m_platform.ShowMessage(this, {list.listedInOtherMessage, QStringLiteral("Ошибка")});
        return;
    }

    list.list->addItem(id);
    const int count = list.list->count();
    // The record must be in place before the row is selected, because selection loads the names
    // from it. With three entries after the addition, the new record is in slot 2 and its names
    // start empty.
    list.records[count - 1] = ParticipantRecord{*stored, {}, {}, {}};
    if (list.leader != nullptr) {
        list.leader->addItem(id);
        // The first teacher becomes the leader; later additions leave the choice alone.
        if (count == 1) {
            list.leader->setCurrentIndex(0);
        }
        list.leaderLabel->setEnabled(true);
        list.leader->setEnabled(true);
    }
    SelectParticipantRow(list, count - 1);
    list.group->setTitle(QStringLiteral("%1 (%2)").arg(list.groupTitle).arg(count));
    if (count >= int(list.records.size())) {
        list.add->setEnabled(false);
    }
    if (list.list->currentRow() >= 0) {
        list.remove->setEnabled(true);
    }
}

void TPasport::SelectParticipantRow(const ParticipantList& list, int row) {
    // The handler runs once, here, rather than again from the list's own change signal.
    {
        const QSignalBlocker quiet(list.list);
        list.list->setCurrentRow(row);
    }
    // Called directly because the list's signals were blocked, and it also reloads the names when
    // the row was already current.
    SelectParticipant(list);
}

// Loads the current row's record into the edits and makes them editable. Without a current row it
// leaves the controls as they are.
void TPasport::SelectParticipant(const ParticipantList& list) {
    const int row = list.list->currentRow();
    if (row < 0) {
        return;
    }
    list.remove->setEnabled(true);
    // Loading fires the edits' change handlers, which store the same text back.
    for (int field = 0; field < kNameFields; ++field) {
        // The current row must already be the one being loaded, since each change handler stores
        // into that row. Each handler writes just its own field, so loading the surname cannot
        // overwrite a name or patronymic not yet shown.
        list.names[field]->setText(FromWindows1251(list.records[row].*kNameMembers[field]));
    }
    SetParticipantNamesUsable(list, true);
}

// Runs on each text change, including changes made by code. The row test drops calls that come
// while nothing is current, such as when the edits are cleared after the last entry was deleted.
void TPasport::StoreParticipantName(const ParticipantList& list, int field) {
    const int row = list.list->currentRow();
    if (row < 0 || row >= int(list.records.size())) {
        return;
    }
    list.records[row].*kNameMembers[field] = ToWindows1251(list.names[field]->text());
}

// Removes the current entry, closes the gap in the records and selects a neighbour. Deleting row 1
// of A, B, C leaves A, C: slot 2 is copied to slot 1, slot 2 is emptied, and row 0 becomes
// current.
void TPasport::DeleteParticipant(const ParticipantList& list) {
    const int removed = list.list->currentRow();
    if (removed < 0) {
        return;
    }
    const Platform::Answer answer = m_platform.ShowMessage(
        this, {list.deleteQuestion, list.deleteCaption, Platform::Icon::Question,
               Platform::Buttons::YesNo, Platform::Answer::Yes});
    if (answer != Platform::Answer::Yes) {
        return;
    }
    {
        // The records move up only below; nothing may be loaded or stored in between.
        const QSignalBlocker quiet(list.list);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list.list->takeItem(removed);
    }
    const int count = list.list->count();
    if (list.leader != nullptr) {
        // The combo box has the same order as the list, so the same row number removes the same
        // teacher.
        list.leader->removeItem(removed);
    }
    list.group->setTitle(QStringLiteral("%1 (%2)").arg(list.groupTitle).arg(count));
    list.remove->setEnabled(false);
    list.add->setEnabled(true);
    if (list.leader != nullptr && count == 0) {
        list.leaderLabel->setEnabled(false);
        list.leader->setEnabled(false);
    }
    // Runs upward so that each record is read before it is overwritten. The highest slot read is
    // count, which held the last record before the deletion.
    for (int slot = removed; slot < count; ++slot) {
        list.records[slot] = list.records[slot + 1];
    }
    // Clears the duplicate left behind by the shift, or the deleted record itself if it was the
    // last.
    list.records[count] = ParticipantRecord{};
    SetParticipantNamesUsable(list, false);
    if (count == 0) {
        for (QLineEdit* edit : list.names) {
            // Clearing fires the change handlers, but an empty list has no current row, so nothing
            // is stored.
            edit->clear();
        }
        return;
    }
    // The entry above takes over; after deleting row 0 it is the new row 0. For teachers the
    // leader choice moves to the same entry, whoever was chosen before.
    const int next = removed > 0 ? removed - 1 : 0;
    if (list.leader != nullptr) {
        list.leader->setCurrentIndex(next);
    }
    SelectParticipantRow(list, next);
}

// Read-only edits can still be set by code, so loading and clearing work in either state; the
// colour shows the user which state applies.
void TPasport::SetParticipantNamesUsable(const ParticipantList& list, bool usable) {
    for (QLineEdit* edit : list.names) {
        edit->setReadOnly(!usable);
        SetFieldColour(edit, usable ? FieldColour::Window : FieldColour::ButtonFace);
    }
}

void TPasport::LoadParticipants(const std::vector<ParticipantRecord>& authors,
                                const std::vector<ParticipantRecord>& teachers, int leaderIndex) {
    // Authors have no leader combo box, so the -1 passed for them is never read.
    LoadParticipantList(AuthorList(), authors, -1);
    LoadParticipantList(TeacherList(), teachers, leaderIndex);
}

// Replaces the whole content of one list. Entries and records are both in place before a row is
// selected, because selection reads the record of its row.
void TPasport::LoadParticipantList(const ParticipantList& list,
                                   const std::vector<ParticipantRecord>& records, int leaderIndex) {
    {
        // Nothing may be loaded or stored while the entries are replaced.
        const QSignalBlocker quiet(list.list);
        list.list->clear();
        for (const ParticipantRecord& record : records) {
            list.list->addItem(QString::fromLatin1(record.id));
        }
    }
    // Emptying all slots first keeps records of the previous passport from remaining behind a
    // shorter new list.
    std::fill(list.records.begin(), list.records.end(), ParticipantRecord{});
    // The smaller of the two sizes bounds the copy, so neither the source nor the fixed array is
    // overrun.
    std::copy_n(records.begin(), std::min(records.size(), list.records.size()),
                list.records.begin());
    const int count = list.list->count();
    if (list.leader != nullptr) {
        list.leader->clear();
        for (const ParticipantRecord& record : records) {
            list.leader->addItem(QString::fromLatin1(record.id));
        }
        // Set after the entries are added, since an index without an entry cannot be selected; -1
        // leaves the box with no choice.
        list.leader->setCurrentIndex(leaderIndex);
        list.leaderLabel->setEnabled(count > 0);
        list.leader->setEnabled(count > 0);
    }
    list.group->setTitle(QStringLiteral("%1 (%2)").arg(list.groupTitle).arg(count));
    list.add->setEnabled(count < int(list.records.size()));
    // This is the state of an empty list. When there are entries, the selection at the end enables
    // the delete button and the edits again.
    list.remove->setEnabled(false);
    SetParticipantNamesUsable(list, false);
    if (count == 0) {
        // The names of the previous passport would otherwise stay visible in the read-only edits.
        for (QLineEdit* edit : list.names) {
            edit->clear();
        }
        return;
    }
    // Adding the entries one after another leaves the last one selected, its names ready.
    SelectParticipantRow(list, count - 1);
}
