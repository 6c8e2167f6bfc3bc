#include <QTabBar>

#include "TPasport.h"
#include "ui_TPasport.h"

namespace {

bool TakesTabFocus(const QWidget* control) {
    return control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

}  // namespace

std::vector<QWidget*> TPasport::TabChain() const {
    const Ui::TPasport& ui = *m_ui;
    // Controls of hidden pages are skipped, so one list serves every page: the tab strip, the
    // shown page's controls, then the bottom row, and round again.
    return {
        ui.SectionsTabs->tabBar(),
        // "Информация о работе"
        ui.title,
        ui.description,
        ui.tech_request,
        ui.manual,
        ui.public_post_index,
        ui.public_post_address,
        ui.public_phone,
        ui.public_email,
        ui.Button3,
        ui.HelpMemo,
        // "Картинка"
        ui.AddImg,
        ui.DelImg,
        ui.WorkImgSign,
        ui.Memo5,
        // "Авторы и руководители"
        ui.AuthorsListBox,
        ui.AuthorAdd,
        ui.AuthorDelete,
        ui.AuthorsLastname,
        ui.AuthorsName,
        ui.AuthorsPatronymic,
        ui.TeachersListBox,
        ui.TeacherAdd,
        ui.TeacherDelete,
        ui.TeachersLastname,
        ui.TeachersName,
        ui.TeachersPatronymic,
        ui.LeaderID,
        ui.Memo1,
        // "Комментарии"
        ui.Notes,
        ui.Memo2,
        // The bottom row.
        ui.OpenButton,
        ui.Preview,
        ui.SaveButton,
    };
}

bool TPasport::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = TabChain();
    const auto count = static_cast<qsizetype>(chain.size());
    const QWidget* focused = focusWidget();
    // A control's inner parts (a memo's viewport, for one) stand for the control. With nothing
    // focused yet, Tab starts at the chain's first control and Shift+Tab at its last.
    qsizetype at = next ? -1 : count;
    for (qsizetype i = 0; i < count; ++i) {
        if (chain[i] == focused || chain[i]->isAncestorOf(focused)) {
            at = i;
        }
    }
    for (qsizetype step = 1; step <= count; ++step) {
        QWidget* candidate = chain[((next ? at + step : at - step) % count + count) % count];
        if (TakesTabFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}
