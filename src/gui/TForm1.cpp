#include "TForm1.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "ButtonKeys.h"
#include "FormFont.h"
#include "ParticipantId.h"
#include "ui_TForm1.h"

namespace {

// A key whose text holds a control character, or that is pressed with Ctrl (without Alt, which
// with Ctrl is AltGr), is a command for the edit or the dialog: Enter, Escape, Tab, Ctrl+V. The
// edit never inserts text for those, so only typed characters are judged.
bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (text.isEmpty() || ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
                           !(modifiers & Qt::AltModifier))) {
        return false;
    }
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TForm1>()) {
    setFont(FormFont());
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(249, 84);
    m_ui->AddIDLabel->adjustSize();
    m_ui->AddID->installEventFilter(this);
    // Typing reaches the key filter as key presses, not as an input method's composed text.
    m_ui->AddID->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(m_ui->AddID, &QLineEdit::textChanged, this, &TForm1::AddIDChange);
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    ClickFocusedButtonsOnEnter(this);
}

TForm1::~TForm1() = default;

QLineEdit* TForm1::AddID() const {
    return m_ui->AddID;
}

QPushButton* TForm1::Button1() const {
    return m_ui->Button1;
}

void TForm1::AddIDKeyPress(QChar& key) {
    if (!ParticipantIdKeyPasses(key)) {
        key = QChar();
    }
}

void TForm1::AddIDChange() {
    m_ui->Button1->setEnabled(ParticipantIdEnablesAdd(m_ui->AddID->text()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->AddID) {
        if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (IsTypedText(key)) {
                for (QChar character : key.text()) {
                    AddIDKeyPress(character);
                    if (character.isNull()) {
                        return true;
                    }
                }
            }
        } else if (event->type() == QEvent::FocusIn) {
            // The edit would select its text when reached with Tab; it keeps the cursor instead.
            const auto reason = static_cast<const QFocusEvent&>(*event).reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason) {
                QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(m_ui->AddID, &plain);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Button1 is the cancel button as well: Escape confirms while it is enabled and does nothing
    // while it is disabled. Enter is handled by the dialog's default button in the same way.
    if (event->matches(QKeySequence::Cancel)) {
        if (m_ui->Button1->isEnabled()) {
            m_ui->Button1->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm1::hideEvent(QHideEvent* event) {
    // Each showing is centred on the window again, even after the user moved the dialog.
    setAttribute(Qt::WA_Moved, false);
    QDialog::hideEvent(event);
}
