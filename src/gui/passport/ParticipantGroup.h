#pragma once

#include <QGroupBox>
#include <QRect>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "PassportTypes.h"

namespace Ui {
class ParticipantGroup;
}
class Platform;
class QLineEdit;
class QPushButton;
class TForm1;

// What tells the authors' group from the teachers': its controls' names, its texts, how its names
// are stored, and the pixel by which its controls are placed differently.
struct ParticipantRole {
    const char* groupName;
    const char* idLabelName;
    const char* surnameLabelName;
    const char* nameLabelName;
    const char* patronymicLabelName;
    const char* listName;
    const char* addName;
    const char* removeName;
    std::array<const char*, 3> nameEditNames;  // surname, name, patronymic
    QString title;                             // without the count
    QString deleteQuestion;
    QString deleteCaption;
    QString listedInOtherMessage;  // shown when the other group already holds a new identifier
    QString (*patronymicConversion)(const QString&);  // what the record keeps of the patronymic
    QRect removeGeometry;
    int nameEditWidth;
};

// One group of participants: the list of identifiers, the buttons that add and delete them, and
// the names of the selected one. The records it works on belong to its page; the list holds as
// many entries as the records' size allows.
class ParticipantGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit ParticipantGroup(QWidget* parent = nullptr);
    ~ParticipantGroup() override;
    Q_DISABLE_COPY_MOVE(ParticipantGroup)

    // Gives the group its role and its records; once, before it is used.
    void Prepare(const ParticipantRole& role, std::span<ParticipantRecord> records,
                 Platform& platform);
    // The group whose identifiers a new one may not repeat, and the dialog that asks for it.
    void SetOtherGroup(ParticipantGroup* other) { m_other = other; }
    void SetIdDialog(TForm1* dialog) { m_idDialog = dialog; }

    // The handlers of its controls.
    void AddClick();
    void DeleteClick();
    void SelectClick();
    void NameChange(int field);

    int Count() const;
    std::array<QLineEdit*, 3> NameEdits() const;
    // The held records of the listed participants.
    std::vector<ParticipantRecord> Listed() const;
    // Fills the list as adding the records one after another leaves it.
    void Load(const std::vector<ParticipantRecord>& records);
    // Tab order of its controls.
    std::vector<QWidget*> TabChain() const;

Q_SIGNALS:
    void EntryAdded(const QString& id);
    // The entry at row is gone; remaining entries are left.
    void EntryRemoved(int row, int remaining);
    // A listed participant's names changed (also when an entry was loaded).
    void NamesChanged();

private:
    void ConnectHandlers();
    void SelectRow(int row);
    void SetNamesUsable(bool usable);
    void ShowCount();
    int RowOf(const QString& id) const;

    std::unique_ptr<Ui::ParticipantGroup> m_ui;
    ParticipantRole m_role{};
    std::span<ParticipantRecord> m_records;
    Platform* m_platform = nullptr;
    ParticipantGroup* m_other = nullptr;
    TForm1* m_idDialog = nullptr;
};
