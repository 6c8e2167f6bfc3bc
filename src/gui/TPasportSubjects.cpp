#include <QDialog>

#include "Platform.h"
#include "TPasport.h"
#include "TSubjects.h"
#include "ui_TPasport.h"

namespace {
// The assignable sections in the order they fill the slots: 1..22, then 24 (no section has 23).
constexpr std::array<int, 23> kAssignableSubjectIds = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24};
}  // namespace

void TPasport::Button3Click() {
    if (m_subjects == nullptr || m_platform.ShowModal(*m_subjects) != QDialog::Accepted) {
        return;
    }
    FSubjectIds.fill(0);
    size_t slot = 0;
    for (int id : kAssignableSubjectIds) {
        if (slot < FSubjectIds.size() && m_subjects->IsSubjectChecked(id)) {
            FSubjectIds[slot++] = id;
        }
    }
    ShowAssignedSubjects();
}

void TPasport::ShowAssignedSubjects() {
    const std::array<QLabel*, kSubjectSlots> labels = {m_ui->subj1, m_ui->subj2, m_ui->subj3,
                                                       m_ui->subj4, m_ui->subj5};
    m_ui->subj1->setText(QStringLiteral("[ Раздел не задан ]"));
    for (size_t k = 1; k < labels.size(); ++k) {
        labels[k]->clear();
    }
    for (size_t k = 0; k < FSubjectIds.size(); ++k) {
        if (FSubjectIds[k] != 0) {
            labels[k]->setText(FSubjectTitles.at(static_cast<size_t>(FSubjectIds[k])));
        }
    }
}
