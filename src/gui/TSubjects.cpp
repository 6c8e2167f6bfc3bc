#include "TSubjects.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "ButtonKeys.h"
#include "FieldColours.h"
#include "FieldLimits.h"
#include "FormFont.h"
#include "ui_TSubjects.h"

namespace {

constexpr int kMainLimit = 2;
constexpr int kCaptionGap = 4;           // kept between a widened box and the control on its right
constexpr int kOtherFieldMinWidth = 80;  // the other-language field gives up width down to this

bool SameRow(const QWidget* a, const QWidget* b) {
    return a->y() < b->y() + b->height() && b->y() < a->y() + a->height();
}

// A caption wider than its designed box (a font or style other than the designed ones) widens the
// box into the free room on its right in the same row, never over another control.
void WidenToCaption(QCheckBox* box) {
    const int wanted = box->sizeHint().width();
    if (wanted <= box->width()) {
        return;
    }
    const QWidget* parent = box->parentWidget();
    int right = parent->width() - kCaptionGap;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling != nullptr && sibling != box && sibling->x() > box->x() &&
            SameRow(sibling, box)) {
            right = std::min(right, sibling->x() - kCaptionGap);
        }
    }
    box->resize(std::clamp(right - box->x(), box->width(), wanted), box->height());
}

// "другое" takes what it needs from the left of the field beside it, which keeps its right edge.
void WidenOtherLanguageBox(QCheckBox* box, QLineEdit* field) {
    const int designedGap = field->x() - (box->x() + box->width());
    const int fieldRight = field->x() + field->width();
    const int left = std::clamp(box->x() + box->sizeHint().width() + designedGap, field->x(),
                                fieldRight - kOtherFieldMinWidth);
    field->setGeometry(left, field->y(), fieldRight - left, field->height());
    box->resize(left - designedGap - box->x(), box->height());
}

}  // namespace

TSubjects::TSubjects(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TSubjects>()) {
    setFont(FormFont());
    m_ui->setupUi(this);
    m_ui->subjectLingvoOtherEdit->setMaxLength(kOtherLanguageLimit);
    // A dialog frame: close box only, fixed size, at the top-left corner of the screen.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(664, 393);
    move(0, 0);
    m_ui->Label1->adjustSize();
    m_ui->Label2->adjustSize();

    m_boxes = {
        nullptr,          m_ui->CheckBox1,  m_ui->CheckBox2,  m_ui->CheckBox3,  m_ui->CheckBox4,
        m_ui->CheckBox5,  m_ui->CheckBox6,  m_ui->CheckBox7,  m_ui->CheckBox8,  m_ui->CheckBox9,
        m_ui->CheckBox10, m_ui->CheckBox11, m_ui->CheckBox12, m_ui->CheckBox13, m_ui->CheckBox14,
        m_ui->CheckBox15, m_ui->CheckBox16, m_ui->CheckBox17, m_ui->CheckBox18, m_ui->CheckBox19,
        m_ui->CheckBox20, m_ui->CheckBox21, m_ui->CheckBox22, nullptr,          m_ui->CheckBox24,
        m_ui->CheckBox25, m_ui->CheckBox26, m_ui->CheckBox27, m_ui->CheckBox28};
    WidenOtherLanguageBox(m_ui->CheckBox28, m_ui->subjectLingvoOtherEdit);
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        WidenToCaption(box);
    }
    SetFieldColour(m_ui->subjectLingvoOtherEdit, FieldColour::MenuBar);
    // No default button: Enter typed into the other-language field or on a box closes nothing.
    m_ui->Button1->setAutoDefault(false);
    m_ui->Button1->setDefault(false);
    ConnectHandlers();
    ClickFocusedButtonsOnEnter(this);
}

TSubjects::~TSubjects() = default;

void TSubjects::ConnectHandlers() {
    const auto bind = [this](int number, void (TSubjects::*handler)()) {
        connect(Box(number), &QCheckBox::clicked, this, handler);
    };
    for (int id = kFirstMainSubjectId; id <= kTeacherHelpSubjectId; ++id) {
        if (id != kLinguisticsSubjectId) {
            bind(id, &TSubjects::SubjectCheckBoxClick);
        }
    }
    bind(kLinguisticsSubjectId, &TSubjects::SubjectLingvoCheckBoxClick);
    for (int box = kRussianSubjectId; box < kOtherLanguageBox; ++box) {
        bind(box, &TSubjects::SubjectSubLingvoCheckBoxClick);
    }
    bind(kOtherLanguageBox, &TSubjects::SubjectLingvoOtherCheckBoxClick);
    // "Учебный проект" has no handler: a click on it changes only that box.
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TSubjects::keyPressEvent(QKeyEvent* event) {
    // No cancel button either: only "Выбрать" and the close box end the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QCheckBox* TSubjects::Box(int number) const {
    return m_boxes.at(static_cast<size_t>(number));
}

bool TSubjects::IsSubjectChecked(int id) const {
    return IsAssignableSubjectId(id) && Box(id)->isChecked();
}

LanguageChoice TSubjects::CurrentLanguages() const {
    LanguageChoice choice;
    choice.russian = m_ui->CheckBox25->isChecked();
    choice.english = m_ui->CheckBox26->isChecked();
    choice.german = m_ui->CheckBox27->isChecked();
    choice.other = m_ui->CheckBox28->isChecked();
    choice.otherTitle = m_ui->subjectLingvoOtherEdit->text();
    return choice;
}

void TSubjects::ShowChoice(const std::array<int, kSubjectSlots>& ids,
                           const LanguageChoice& languages) {
    // From the state of no choice, in which every main and language box is enabled, as the clicks
    // that make a choice start from it.
    for (QCheckBox* box : m_boxes) {
        if (box != nullptr) {
            box->setChecked(false);
            box->setEnabled(true);
        }
    }
    const bool anyLanguage =
        languages.russian || languages.english || languages.german || languages.other;
    for (const int id : ids) {
        if (IsAssignableSubjectId(id) && (id != kLinguisticsSubjectId || anyLanguage)) {
            Box(id)->setChecked(true);
        }
    }
    m_ui->CheckBox25->setChecked(languages.russian);
    m_ui->CheckBox26->setChecked(languages.english);
    m_ui->CheckBox27->setChecked(languages.german);
    m_ui->CheckBox28->setChecked(languages.other);
    ApplyOtherLanguageField();
    if (languages.other) {
        m_ui->subjectLingvoOtherEdit->setText(languages.otherTitle);
    }
    SubjectCheckBoxClick();
}

int TSubjects::CheckedMainCount() const {
    int count = 0;
    for (int id = kFirstMainSubjectId; id <= kLastMainSubjectId; ++id) {
        count += Box(id)->isChecked() ? 1 : 0;
    }
    return count;
}

bool TSubjects::AnyLanguageChecked() const {
    for (int box = kRussianSubjectId; box <= kOtherLanguageBox; ++box) {
        if (Box(box)->isChecked()) {
            return true;
        }
    }
    return false;
}

// The section limit: at most two main sections; the additional ones only beside a main one.
void TSubjects::SubjectCheckBoxClick() {
    const int checkedMain = CheckedMainCount();
    const bool languagesFollowLimit = !m_ui->CheckBox6->isChecked();
    for (int id = kFirstMainSubjectId; id <= kLastMainSubjectId; ++id) {
        Box(id)->setEnabled(checkedMain < kMainLimit || Box(id)->isChecked());
    }
    if (checkedMain < kMainLimit || languagesFollowLimit) {
        for (int box = kRussianSubjectId; box <= kOtherLanguageBox; ++box) {
            Box(box)->setEnabled(checkedMain < kMainLimit);
        }
    }
    if (checkedMain < 1) {
        m_ui->CheckBox22->setChecked(false);
        m_ui->CheckBox24->setChecked(false);
    }
    m_ui->CheckBox22->setEnabled(checkedMain >= 1);
    m_ui->CheckBox24->setEnabled(checkedMain >= 1);
}

// "Лингвистика:" brings "русский язык" when no language is chosen and clears every language when
// it is unchecked.
void TSubjects::SubjectLingvoCheckBoxClick() {
    if (m_ui->CheckBox6->isChecked() && !AnyLanguageChecked()) {
        m_ui->CheckBox25->setChecked(true);
    }
    if (!m_ui->CheckBox6->isChecked()) {
        for (int box = kRussianSubjectId; box <= kOtherLanguageBox; ++box) {
            Box(box)->setChecked(false);
        }
    }
    // "другое" may just have been unchecked from code, which the user's click did not announce.
    ApplyOtherLanguageField();
    SubjectCheckBoxClick();
}

// Any checked language checks "Лингвистика:"; none unchecks it.
void TSubjects::SubjectSubLingvoCheckBoxClick() {
    m_ui->CheckBox6->setChecked(AnyLanguageChecked());
    SubjectLingvoCheckBoxClick();
}

void TSubjects::SubjectLingvoOtherCheckBoxClick() {
    ApplyOtherLanguageField();
    SubjectSubLingvoCheckBoxClick();
}

// The other language's name can be typed only while "другое" is checked, and is dropped with it.
void TSubjects::ApplyOtherLanguageField() {
    QLineEdit* field = m_ui->subjectLingvoOtherEdit;
    const bool other = m_ui->CheckBox28->isChecked();
    if (!other) {
        field->clear();
    }
    field->setEnabled(other);
    SetFieldColour(field, other ? FieldColour::Window : FieldColour::MenuBar);
}
