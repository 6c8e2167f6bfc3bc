#include "ParticipantsPage.h"

#include "CodePages.h"
#include "PageLook.h"
#include "ParticipantGroup.h"
#include "PassportDocument.h"
#include "ui_ParticipantsPage.h"

namespace {

// The teacher's patronymic passes through the OEM code page as well before it is held.
QString ThroughOemAndWindows1251(const QString& text) {
    return ThroughWindows1251(ThroughOemCodePage(text));
}

ParticipantRole AuthorsRole() {
    return {"AuthorsGroup",
            "Author_idLabel",
            "Last_nameLabel",
            "NameLabel",
            "AuthorPatronymicLabel",
            "AuthorsListBox",
            "AuthorAdd",
            "AuthorDelete",
            {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic"},
            QStringLiteral("Авторы"),
            QStringLiteral("Вы действительно хотите удалить автора из списка?"),
            QStringLiteral("Удаление автора"),
            QStringLiteral("Введенный ID уже является руководителем работы"),
            &ThroughWindows1251,
            QRect(16, 186, 73, 20),
            253};
}

ParticipantRole TeachersRole() {
    return {"TeachersGroup",
            "TeacherLabel",
            "tsurnameLabel",
            "tnameLabel",
            "PatronymicLabel",
            "TeachersListBox",
            "TeacherAdd",
            "TeacherDelete",
            {"TeachersLastname", "TeachersName", "TeachersPatronymic"},
            QStringLiteral("Руководители"),
            QStringLiteral("Вы действительно хотите удалить руководителя из списка?"),
            QStringLiteral("Удаление руководителя"),
            QStringLiteral("Введенный ID уже является автором работы"),
            &ThroughOemAndWindows1251,
            QRect(15, 186, 74, 20),
            257};
}

QString FullName(const ParticipantRecord& record) {
    QStringList parts;
    for (const QByteArray* part : {&record.surname, &record.name, &record.patronymic}) {
        if (!part->isEmpty()) {
            parts << FromWindows1251(*part);
        }
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

ParticipantsPage::ParticipantsPage(Platform& platform, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ParticipantsPage>()) {
    m_ui->setupUi(this);
    m_ui->AuthorsGroup->Prepare(AuthorsRole(), authorRecords, platform);
    m_ui->TeachersGroup->Prepare(TeachersRole(), teacherRecords, platform);
    m_ui->AuthorsGroup->SetOtherGroup(m_ui->TeachersGroup);
    m_ui->TeachersGroup->SetOtherGroup(m_ui->AuthorsGroup);
    ShowAsHelpText(m_ui->Memo1);
    connect(m_ui->TeachersGroup, &ParticipantGroup::EntryAdded, this,
            &ParticipantsPage::AddLeaderChoice);
    connect(m_ui->TeachersGroup, &ParticipantGroup::EntryRemoved, this,
            &ParticipantsPage::RemoveLeaderChoice);
    connect(m_ui->TeachersGroup, &ParticipantGroup::NamesChanged, this,
            &ParticipantsPage::DescribeLeaderChoices);
    connect(m_ui->LeaderID, &QComboBox::currentIndexChanged, this,
            &ParticipantsPage::DescribeLeaderChoices);
}

ParticipantsPage::~ParticipantsPage() = default;

void ParticipantsPage::SetIdDialog(TForm1* dialog) {
    m_ui->AuthorsGroup->SetIdDialog(dialog);
    m_ui->TeachersGroup->SetIdDialog(dialog);
}

ParticipantGroup& ParticipantsPage::Authors() const {
    return *m_ui->AuthorsGroup;
}

ParticipantGroup& ParticipantsPage::Teachers() const {
    return *m_ui->TeachersGroup;
}

void ParticipantsPage::AddLeaderChoice(const QString& id) {
    m_ui->LeaderID->addItem(id);
    if (m_ui->LeaderID->count() == 1) {
        m_ui->LeaderID->setCurrentIndex(0);
    }
    SetLeaderChoiceUsable(true);
    DescribeLeaderChoices();
}

void ParticipantsPage::RemoveLeaderChoice(int row, int remaining) {
    m_ui->LeaderID->removeItem(row);
    if (remaining == 0) {
        SetLeaderChoiceUsable(false);
    } else {
        // The teacher selected after the deletion receives the invoice.
        m_ui->LeaderID->setCurrentIndex(row > 0 ? row - 1 : 0);
    }
    DescribeLeaderChoices();
}

void ParticipantsPage::SetLeaderChoiceUsable(bool usable) {
    m_ui->LeaderID_Label->setEnabled(usable);
    m_ui->LeaderID->setEnabled(usable);
}

void ParticipantsPage::DescribeLeaderChoices() {
    QComboBox* choice = m_ui->LeaderID;
    for (int row = 0; row < choice->count(); ++row) {
        const QString name =
            row < int(teacherRecords.size()) ? FullName(teacherRecords[row]) : QString();
        const QString spoken = name.isEmpty() ? choice->itemText(row)
                                              : choice->itemText(row) + QStringLiteral(", ") + name;
        choice->setItemData(row, spoken, Qt::AccessibleTextRole);
        choice->setItemData(row, name, Qt::AccessibleDescriptionRole);
    }
    const int current = choice->currentIndex();
    choice->setAccessibleDescription(
        current >= 0 ? choice->itemData(current, Qt::AccessibleDescriptionRole).toString()
                     : QString());
}

void ParticipantsPage::Write(PassportDocumentInput& input) const {
    input.authors = m_ui->AuthorsGroup->Listed();
    input.teachers = m_ui->TeachersGroup->Listed();
    input.leaderIndex = m_ui->LeaderID->currentIndex();
}

void ParticipantsPage::Load(const PassportDocumentInput& input) {
    m_ui->AuthorsGroup->Load(input.authors);
    m_ui->LeaderID->clear();
    for (const ParticipantRecord& record : input.teachers) {
        m_ui->LeaderID->addItem(QString::fromLatin1(record.id));
    }
    m_ui->LeaderID->setCurrentIndex(input.leaderIndex);
    SetLeaderChoiceUsable(!input.teachers.empty());
    m_ui->TeachersGroup->Load(input.teachers);
    DescribeLeaderChoices();
}

bool ParticipantsPage::HoldsInput() const {
    return m_ui->AuthorsGroup->Count() > 0 || m_ui->TeachersGroup->Count() > 0;
}

std::vector<QWidget*> ParticipantsPage::TabChain() const {
    std::vector<QWidget*> chain = m_ui->AuthorsGroup->TabChain();
    const std::vector<QWidget*> teachers = m_ui->TeachersGroup->TabChain();
    chain.insert(chain.end(), teachers.begin(), teachers.end());
    chain.insert(chain.end(), {m_ui->LeaderID, m_ui->Memo1});
    return chain;
}
