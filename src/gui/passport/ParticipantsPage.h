#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "PassportTypes.h"

namespace Ui {
class ParticipantsPage;
}
class ParticipantGroup;
class Platform;
class TForm1;
struct PassportDocumentInput;

// The page "Авторы и руководители": the two groups of participants, whose records it holds, and
// the teacher who receives the invoice.
class ParticipantsPage : public QWidget {
    Q_OBJECT

public:
    ParticipantsPage(Platform& platform, QWidget* parent);
    ~ParticipantsPage() override;
    Q_DISABLE_COPY_MOVE(ParticipantsPage)

    void SetIdDialog(TForm1* dialog);

    ParticipantGroup& Authors() const;
    ParticipantGroup& Teachers() const;

    // Held state, read by the document builder and by tests.
    std::array<ParticipantRecord, kMaxAuthors> authorRecords;
    std::array<ParticipantRecord, kMaxTeachers> teacherRecords;

    void Write(PassportDocumentInput& input) const;
    void Load(const PassportDocumentInput& input);
    bool HoldsInput() const;
    std::vector<QWidget*> TabChain() const;

private:
    void AddLeaderChoice(const QString& id);
    void RemoveLeaderChoice(int row, int remaining);
    void SetLeaderChoiceUsable(bool usable);
    // What a screen reader says of each choice of the invoice list: the teacher's name beside
    // the identifier that the list shows.
    void DescribeLeaderChoices();

    std::unique_ptr<Ui::ParticipantsPage> m_ui;
};
