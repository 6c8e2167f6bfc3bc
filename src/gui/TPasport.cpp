#include "TPasport.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>

#include "ButtonKeys.h"
#include "FieldColours.h"
#include "FieldHelp.h"
#include "FieldLimits.h"
#include "FormFont.h"
#include "Memos.h"
#include "PassportStyle.h"
#include "Platform.h"
#include "picture/PictureGeometry.h"
#include "ui_TPasport.h"

namespace {

// The help panel shows the texts with CR LF between lines; a memo holds "\n".
QString ForMemo(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// List rows of a fixed height, whatever the style's own spacing would make of the font.
class FixedRowHeight final : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

constexpr int kListRowHeight = 13;

// Every text control stops at the limit of its field, which the reader holds a file to as well.
void LimitFields(Ui::TPasport& ui) {
    for (auto [edit, limit] : std::initializer_list<std::pair<QLineEdit*, int>>{
             {ui.title, kTitleLimit},
             {ui.tech_request, kTechRequestLimit},
             {ui.public_post_index, kPostIndexLimit},
             {ui.public_post_address, kPostAddressLimit},
             {ui.public_phone, kPhoneLimit},
             {ui.public_email, kEmailLimit},
             {ui.WorkImgSign, kCaptionLimit},
             {ui.ImgBase64, kPictureTextLimit},
             {ui.AuthorsLastname, kNameLimit},
             {ui.AuthorsName, kNameLimit},
             {ui.AuthorsPatronymic, kNameLimit},
             {ui.TeachersLastname, kNameLimit},
             {ui.TeachersName, kNameLimit},
             {ui.TeachersPatronymic, kNameLimit}}) {
        edit->setMaxLength(limit);
    }
    for (auto [memo, limit] : std::initializer_list<std::pair<LimitedMemo*, int>>{
             {ui.description, kMemoLimit}, {ui.manual, kMemoLimit}, {ui.Notes, kNotesLimit}}) {
        memo->setMaxLength(limit);
    }
}

}  // namespace

TPasport::TPasport(Platform& platform, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TPasport>()),
      m_platform(platform),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {
    setFont(FormFont());
    m_ui->setupUi(this);
    LimitFields(*m_ui);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(787, 502);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != m_ui->WorkImg && !label->objectName().startsWith(QLatin1String("subj"))) {
            label->adjustSize();
        }
    }
    for (QWidget* face : std::initializer_list<QWidget*>{
             m_ui->AuthorsLastname, m_ui->AuthorsName, m_ui->AuthorsPatronymic,
             m_ui->TeachersLastname, m_ui->TeachersName, m_ui->TeachersPatronymic}) {
        SetFieldColour(face, FieldColour::ButtonFace);
    }
    SetFieldColour(m_ui->WorkImgSign, FieldColour::MenuBar);
    // The help memos read like labels: borderless, in their group's own colour, with a label's
    // margin that keeps their lines whole.
    for (QPlainTextEdit* memo : {m_ui->HelpMemo, m_ui->Memo1, m_ui->Memo2, m_ui->Memo5}) {
        QPalette palette = memo->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        memo->setPalette(palette);
        memo->document()->setDocumentMargin(1);
    }
    // Clicking a page's tab takes the focus, as a page control does, so that switching pages
    // never moves the focus into a field of the new page (which would change the help panel).
    m_ui->SectionsTabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    for (QListWidget* list : {m_ui->AuthorsListBox, m_ui->TeachersListBox}) {
        list->setItemDelegate(new FixedRowHeight(kListRowHeight, list));
        // Digits are of one width in the font: any identifier is as wide as this one.
        FitEntriesInWidth(list, QStringLiteral("000-000-000"));
    }
    // A screen reader names each field by its label (the labels' buddies in the form) and reads
    // the field's help, which the panel shows only for the focused field, as its description.
    for (const auto& [field, help] : std::initializer_list<std::pair<QWidget*, QString>>{
             {m_ui->title, FieldHelp::Title()},
             {m_ui->description, FieldHelp::Description()},
             {m_ui->tech_request, FieldHelp::TechRequest()},
             {m_ui->manual, FieldHelp::Manual()},
             {m_ui->public_post_index, FieldHelp::Contacts()},
             {m_ui->public_post_address, FieldHelp::Contacts()},
             {m_ui->public_phone, FieldHelp::Contacts()},
             {m_ui->public_email, FieldHelp::Contacts()}}) {
        field->setAccessibleDescription(ForMemo(help));
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Construction steps in their order.
    FAuthors = {};
    FTeachers = {};
    FSubjectTitles = {};
    FSchoolYearId = kSchoolYear2013Id;
    m_ui->SectionsTabs->setCurrentIndex(0);
    if (m_ui->AuthorsListBox->count() < kMaxAuthors) {
        m_ui->AuthorAdd->setEnabled(true);
    }
    if (m_ui->TeachersListBox->count() < kMaxTeachers) {
        m_ui->TeacherAdd->setEnabled(true);
    }
    FSubjectIds.fill(0);
    FSubjectTitles = SubjectTitleTable();
    DrawPicturePlaceholder();

    PrepareParticipantControls();
    ConnectHandlers();
    ClickFocusedButtonsOnEnter(this);
    PrepareOpening();
}

TPasport::~TPasport() = default;

void TPasport::SetClock(std::function<qint64()> clock) {
    m_clock = std::move(clock);
}

void TPasport::AttachDialogs(TSubjects* subjects, TForm1* form1) {
    m_subjects = subjects;
    m_form1 = form1;
}

void TPasport::DrawPicturePlaceholder() {
    // Drawn in the screen's own pixels, so that the hint stays sharp at a scaled display (the
    // bitmap keeps its size in the window's units).
    const qreal ratio = devicePixelRatioF();
    QPixmap surface(QSize(kPictureAreaSide, kPictureAreaSide) * ratio);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QRect(130, 148, kPictureAreaSide - 130, kPictureAreaSide - 148),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("300 x 300"));
    painter.end();
    m_ui->WorkImg->setPixmap(surface);
}

template <typename Handler>
void TPasport::Guarded(Handler&& handler) {
    RunGuarded(m_platform, this, std::forward<Handler>(handler));
}

void TPasport::ConnectHandlers() {
    const auto on = [this](auto* sender, auto signal, void (TPasport::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(m_ui->AuthorAdd, &QPushButton::clicked, &TPasport::AuthorAddClick);
    on(m_ui->AuthorDelete, &QPushButton::clicked, &TPasport::AuthorDeleteClick);
    on(m_ui->AuthorsListBox, &QListWidget::currentRowChanged, &TPasport::AuthorSelectClick);
    on(m_ui->AuthorsLastname, &QLineEdit::textChanged, &TPasport::AuthorsLastnameChange);
    on(m_ui->AuthorsName, &QLineEdit::textChanged, &TPasport::AuthorsNameChange);
    on(m_ui->AuthorsPatronymic, &QLineEdit::textChanged, &TPasport::AuthorsPatronymicChange);
    on(m_ui->TeacherAdd, &QPushButton::clicked, &TPasport::TeacherAddClick);
    on(m_ui->TeacherDelete, &QPushButton::clicked, &TPasport::TeacherDeleteClick);
    on(m_ui->TeachersListBox, &QListWidget::currentRowChanged, &TPasport::TeacherSelectClick);
    on(m_ui->TeachersLastname, &QLineEdit::textChanged, &TPasport::TeachersLastnameChange);
    on(m_ui->TeachersName, &QLineEdit::textChanged, &TPasport::TeachersNameChange);
    on(m_ui->TeachersPatronymic, &QLineEdit::textChanged, &TPasport::TeachersPatronymicChange);
    on(m_ui->Button3, &QPushButton::clicked, &TPasport::Button3Click);
    on(m_ui->AddImg, &QPushButton::clicked, &TPasport::AddImgClick);
    on(m_ui->DelImg, &QPushButton::clicked, &TPasport::DelImgClick);
    on(m_ui->SaveButton, &QPushButton::clicked, &TPasport::SaveButtonClick);
    on(m_ui->OpenButton, &QPushButton::clicked, &TPasport::OpenButtonClick);
    on(m_ui->Preview, &QPushButton::clicked, &TPasport::PreviewClick);

    BindHelp(m_ui->title, &TPasport::titleClick);
    BindHelp(m_ui->description, &TPasport::descriptionClick);
    BindHelp(m_ui->tech_request, &TPasport::tech_requestClick);
    BindHelp(m_ui->manual, &TPasport::manualClick);
    for (QWidget* contact :
         std::initializer_list<QWidget*>{m_ui->public_post_index, m_ui->public_post_address,
                                         m_ui->public_phone, m_ui->public_email}) {
        BindHelp(contact, &TPasport::public_post_indexClick);
    }
}

void TPasport::BindHelp(QWidget* field, void (TPasport::*handler)()) {
    field->installEventFilter(this);
    m_helpBindings.emplace_back(field, handler);
    // A memo receives its mouse clicks on its viewport.
    if (auto* memo = qobject_cast<QAbstractScrollArea*>(field)) {
        memo->viewport()->installEventFilter(this);
        m_helpBindings.emplace_back(memo->viewport(), handler);
    }
}

bool TPasport::eventFilter(QObject* watched, QEvent* event) {
    if (HandleFileDrag(watched, event)) {
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        for (const auto& [field, handler] : m_helpBindings) {
            if (field == watched) {
                Guarded([this, handler = handler] { (this->*handler)(); });
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPasport::titleClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Title()));
}
void TPasport::descriptionClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Description()));
}
void TPasport::tech_requestClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::TechRequest()));
}
void TPasport::manualClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Manual()));
}
void TPasport::public_post_indexClick() {
    m_ui->HelpMemo->setPlainText(ForMemo(FieldHelp::Contacts()));
}
