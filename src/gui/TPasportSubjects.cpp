/*
 * Moves the choice made in the section dialog into the passport's fixed slots and shows it on the
 * window's labels. Accepting replaces the earlier ids and languages as a whole; closing the dialog
 * any other way leaves both untouched.
 */
#include <QDialog>

#include "Platform.h"
#include "TPasport.h"
#include "TSubjects.h"
#include "ui_TPasport.h"

void TPasport::Button3Click() {
    if (m_subjects == nullptr || m_platform.ShowModal(*m_subjects) != QDialog::Accepted) {
        return;
    }
    FSubjectIds.fill(0);
    FSubjectLanguages = m_subjects->CurrentLanguages();
    size_t slot = 0;
    // Slots fill from the front in list order, and a zero left behind marks an empty slot.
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
