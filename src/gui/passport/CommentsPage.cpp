/*
 * Carries the committee note between its memo and the passport's document input. Write and
 * HoldsInput read the memo through the same function, so a note counts as input exactly when Write
 * would store a non-empty text.
 */
#include "CommentsPage.h"

#include "FieldLimits.h"
#include "Memos.h"
#include "PageLook.h"
#include "PassportDocument.h"
#include "ui_CommentsPage.h"

CommentsPage::CommentsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CommentsPage>()) {
    m_ui->setupUi(this);
    m_ui->Notes->setMaxLength(kNotesLimit);
    ShowAsHelpText(m_ui->Memo2);
    // The help beside the note says whom it is for and that it stays private.
    m_ui->Notes->setAccessibleDescription(m_ui->Memo2->toPlainText());
}

CommentsPage::~CommentsPage() = default;

// Sets only the notes member; whatever else the input already holds stays as it was.
void CommentsPage::Write(PassportDocumentInput& input) const {
    input.notes = ReadMemoText(m_ui->Notes);
}

void CommentsPage::Load(const PassportDocumentInput& input) {
    m_ui->Notes->setPlainText(input.notes);
}

bool CommentsPage::HoldsInput() const {
    return !ReadMemoText(m_ui->Notes).isEmpty();
}

std::vector<QWidget*> CommentsPage::TabChain() const {
    return {m_ui->Notes, m_ui->Memo2};
}

QPlainTextEdit* CommentsPage::Notes() const {
    return m_ui->Notes;
}
