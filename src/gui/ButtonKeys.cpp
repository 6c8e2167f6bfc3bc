#include "ButtonKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterClicksButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // With or without modifiers, as a dialog's focused button takes Enter.
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) {
            return false;
        }
        auto* button = static_cast<QPushButton*>(watched);
        // A held key repeats; one press is one click, as with Space.
        if (!key.isAutoRepeat() && button->isEnabled()) {
            button->click();
        }
        return true;
    }
};

}  // namespace

void ClickFocusedButtonsOnEnter(QWidget* window) {
    auto* filter = new EnterClicksButton(window);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->installEventFilter(filter);
    }
}
