#include "TPasport.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>

#include "ButtonKeys.h"
#include "CommentsPage.h"
#include "FormFont.h"
#include "ParticipantGroup.h"
#include "ParticipantsPage.h"
#include "PassportDocument.h"
#include "PicturePage.h"
#include "Platform.h"
#include "WorkInfoPage.h"
#include "ui_TPasport.h"

namespace {

// The frame's form, set up in the window's font, which the pages made in it take from it.
std::unique_ptr<Ui::TPasport> SetUpFrame(TPasport* window) {
    window->setFont(FormFont());
    auto ui = std::make_unique<Ui::TPasport>();
    ui->setupUi(window);
    return ui;
}

bool TakesTabFocus(const QWidget* control) {
    return control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

}  // namespace

TPasport::TPasport(Platform& platform, QWidget* parent)
    : QWidget(parent),
      m_ui(SetUpFrame(this)),
      m_platform(platform),
      m_pages{new WorkInfoPage(platform, m_ui->SectionsTabs),
              new PicturePage(platform, m_ui->SectionsTabs),
              new ParticipantsPage(platform, m_ui->SectionsTabs),
              new CommentsPage(m_ui->SectionsTabs)},
      FAuthors(m_pages.participants->authorRecords),
      FTeachers(m_pages.participants->teacherRecords),
      FSubjectIds(m_pages.work->subjectIds),
      FSubjectLanguages(m_pages.work->subjectLanguages),
      FSubjectTitles(m_pages.work->subjectTitles),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {
    AddPages();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(787, 502);
    // Labels take the size of their text, but for the picture and the sections, whose size the
    // form gives.
    const std::array<QLabel*, kSubjectSlots> sections = m_pages.work->SectionLabels();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != m_pages.picture->PictureArea() &&
            std::find(sections.begin(), sections.end(), label) == sections.end()) {
            label->adjustSize();
        }
    }
    // Clicking a page's tab takes the focus, as a page control does, so that switching pages
    // never moves the focus into a field of the new page (which would change the help panel).
    m_ui->SectionsTabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    ConnectHandlers();
    ClickFocusedButtonsOnEnter(this);
    PrepareOpening();
}

TPasport::~TPasport() = default;

void TPasport::AddPages() {
    // A page's form carries its tab's title; a screen reader names the page by it as well.
    for (QWidget* page : std::initializer_list<QWidget*>{m_pages.work, m_pages.picture,
                                                         m_pages.participants, m_pages.comments}) {
        page->setAccessibleName(page->windowTitle());
        m_ui->SectionsTabs->addTab(page, page->windowTitle());
    }
    // The pages' stack is a nameless "layered pane" to a screen reader, which says it before each
    // page's first field: it takes the shown page's name.
    QWidget* stack = m_pages.work->parentWidget();
    const auto nameStack = [this, stack](int index) {
        stack->setAccessibleName(m_ui->SectionsTabs->tabText(index));
    };
    connect(m_ui->SectionsTabs, &QTabWidget::currentChanged, stack, nameStack);
    m_ui->SectionsTabs->setCurrentIndex(0);
    nameStack(0);
}

void TPasport::SetClock(std::function<qint64()> clock) {
    m_clock = std::move(clock);
}

void TPasport::AttachDialogs(TSubjects* subjects, TForm1* form1) {
    m_pages.work->SetSubjectsDialog(subjects);
    m_pages.participants->SetIdDialog(form1);
}

PassportDocumentInput TPasport::GatherDocumentInput() const {
    PassportDocumentInput input = m_pages.Gather();
    input.schoolYearId = FSchoolYearId;
    input.storedUnixTime = m_clock();
    return input;
}

template <typename Handler>
void TPasport::Guarded(Handler&& handler) {
    RunGuarded(m_platform, this, std::forward<Handler>(handler));
}

void TPasport::ConnectHandlers() {
    const auto on = [this](auto* sender, void (TPasport::*handler)()) {
        connect(sender, &QPushButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(m_ui->SaveButton, &TPasport::SaveButtonClick);
    on(m_ui->OpenButton, &TPasport::OpenButtonClick);
    on(m_ui->Preview, &TPasport::PreviewClick);
    // The keys of the two commands that a school PC's users know from every editor.
    for (auto [keys, handler] :
         std::initializer_list<std::pair<QKeySequence, void (TPasport::*)()>>{
             {QKeySequence(Qt::CTRL | Qt::Key_O), &TPasport::OpenButtonClick},
             {QKeySequence(Qt::CTRL | Qt::Key_S), &TPasport::SaveButtonClick}}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
}

std::vector<QWidget*> TPasport::TabChain() const {
    // Controls of hidden pages are skipped, so one list serves every page: the tab strip, the
    // shown page's controls, then the bottom row, and round again.
    std::vector<QWidget*> chain{m_ui->SectionsTabs->tabBar()};
    const std::vector<QWidget*> pages = m_pages.TabChain();
    chain.insert(chain.end(), pages.begin(), pages.end());
    chain.insert(chain.end(), {m_ui->OpenButton, m_ui->Preview, m_ui->SaveButton});
    return chain;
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

bool TPasport::eventFilter(QObject* watched, QEvent* event) {
    return HandleFileDrag(watched, event) || QWidget::eventFilter(watched, event);
}

// The window-level handlers, each the page's own.
void TPasport::titleClick() {
    m_pages.work->titleClick();
}
void TPasport::descriptionClick() {
    m_pages.work->descriptionClick();
}
void TPasport::tech_requestClick() {
    m_pages.work->tech_requestClick();
}
void TPasport::manualClick() {
    m_pages.work->manualClick();
}
void TPasport::public_post_indexClick() {
    m_pages.work->public_post_indexClick();
}
void TPasport::Button3Click() {
    m_pages.work->Button3Click();
}
void TPasport::AddImgClick() {
    m_pages.picture->AddImgClick();
}
void TPasport::DelImgClick() {
    m_pages.picture->DelImgClick();
}

ParticipantGroup& TPasport::Authors() const {
    return m_pages.participants->Authors();
}
ParticipantGroup& TPasport::Teachers() const {
    return m_pages.participants->Teachers();
}
void TPasport::AuthorAddClick() {
    Authors().AddClick();
}
void TPasport::AuthorDeleteClick() {
    Authors().DeleteClick();
}
void TPasport::AuthorSelectClick() {
    Authors().SelectClick();
}
void TPasport::AuthorsLastnameChange() {
    Authors().NameChange(0);
}
void TPasport::AuthorsNameChange() {
    Authors().NameChange(1);
}
void TPasport::AuthorsPatronymicChange() {
    Authors().NameChange(2);
}
void TPasport::TeacherAddClick() {
    Teachers().AddClick();
}
void TPasport::TeacherDeleteClick() {
    Teachers().DeleteClick();
}
void TPasport::TeacherSelectClick() {
    Teachers().SelectClick();
}
void TPasport::TeachersLastnameChange() {
    Teachers().NameChange(0);
}
void TPasport::TeachersNameChange() {
    Teachers().NameChange(1);
}
void TPasport::TeachersPatronymicChange() {
    Teachers().NameChange(2);
}
