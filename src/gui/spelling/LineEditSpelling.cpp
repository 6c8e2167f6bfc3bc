/*
 * Draws the misspelt marks of a one-line edit over the edit's own painting and offers corrections
 * in its context menu. An event filter on the edit catches paint, context menu and focus events,
 * while the edit's signals keep the typing state up to date. The marks are not stored: each paint
 * works them out again from the current text, so a change of marks needs only a repaint.
 */
#include "LineEditSpelling.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>

#include "SpellChecker.h"
#include "SpellingMarks.h"
#include "SpellingMenu.h"
#include "WavyLine.h"

LineEditSpelling::LineEditSpelling(QLineEdit* edit, SpellChecker& checker)
    : QObject(edit), m_edit(edit), m_checker(checker) {
    edit->installEventFilter(this);
    // The edit is the receiver, so the connection ends with it.
    connect(&m_checker, &SpellChecker::Changed, edit, qOverload<>(&QWidget::update));
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_typed.Changed(text, m_edit->cursorPosition(), m_edit->hasFocus());
    });
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        if (m_typed.Moved(m_edit->text(), position, m_edit->hasFocus())) {
            m_edit->update();
        }
    });
}

bool LineEditSpelling::eventFilter(QObject* watched, QEvent* event) {
    // When no menu is shown, the event falls through to the base filter and the edit opens its own
    // menu.
    if (watched == m_edit && event->type() == QEvent::ContextMenu && m_checker.IsReady()) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const int position = menuEvent->reason() == QContextMenuEvent::Keyboard
                                 ? m_edit->cursorPosition()
                                 : m_edit->cursorPositionAt(menuEvent->pos());
        if (ShowMenu(position, menuEvent->globalPos())) {
            event->accept();
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_typed.Left()) {
        m_edit->update();
    }
    // sendEvent below passes through this filter again; m_inOwnPaint sends that nested paint to
    // the base filter and so to the edit. Without it the filter would call itself without end.
    if (watched != m_edit || event->type() != QEvent::Paint || m_inOwnPaint ||
        !m_checker.IsReady() || m_edit->echoMode() != QLineEdit::Normal) {
        return QObject::eventFilter(watched, event);
    }
    // The edit's own painting first, then the underlines on top.
    m_inOwnPaint = true;
    QCoreApplication::sendEvent(m_edit, event);
    m_inOwnPaint = false;
    PaintUnderlines();
    // The edit has already painted; letting the event go on would paint it again over the
    // underlines.
    return true;
}

// The edit lays its text out in one line of its font, scrolled so that the cursor shows. The same
// layout gives each word's place; the cursor rectangle, which the edit centres on the cursor, gives
// the scrolling.
void LineEditSpelling::PaintUnderlines() {
    const QString text = m_edit->text();
    // Without the focus no word counts as being typed, so the word at the cursor is marked too.
    const qsizetype typingAt =
        m_typed.IsTyping() && m_edit->hasFocus() ? m_edit->cursorPosition() : -1;
    const std::vector<WordSpan> words = MarkField(m_checker, text, typingAt).misspelt;
    if (words.empty()) {
        return;
    }
    QTextLayout layout(text, m_edit->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return;
    }
    const QRectF cursor = m_edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // Maps layout positions to the edit's own. With the cursor centred at 50 in the edit and at
    // 170 in the layout, the offset is -120, and a word starting at 130 in the layout is
    // underlined from 10.
    const qreal offset = cursor.center().x() - line.cursorToX(m_edit->cursorPosition());
    const qreal baseline = cursor.top() + line.ascent();

    QPainter painter(m_edit);
    painter.setClipRect(m_edit->contentsRect());
    for (const WordSpan& word : words) {
        const qreal left = offset + line.cursorToX(int(word.start));
        const qreal right = offset + line.cursorToX(int(word.start + word.length));
        DrawWavyLine(painter, QLineF(left, baseline + 2, right, baseline + 2), Qt::red);
    }
}

bool LineEditSpelling::ShowMenu(int position, const QPoint& globalPosition) {
    const QString text = m_edit->text();
    const WordSpan word = MisspeltWordAt(m_checker, text, position);
    // MisspeltWordAt judges the word alone, so the language is asked separately: a word left
    // unmarked for its language gets the ordinary menu.
    if (word.length == 0 || m_edit->isReadOnly() || InAnotherLanguage(m_checker, text)) {
        return false;
    }
    // The characters still free, not counting those the replaced word gives up: a limit of 100
    // with 97 typed leaves 3.
    const int room = m_edit->maxLength() - int(text.size());
    QLineEdit* edit = m_edit;
    // The edit's own insert: one step of its undo history.
    const auto replace = [edit, word](const QString& correction) {
        // The insert replaces the selection. The span was measured before the menu opened, so it
        // fits only while the text is unchanged.
        edit->setSelection(int(word.start), int(word.length));
        edit->insert(correction);
    };
    ExecSpellingMenu(std::unique_ptr<QMenu>(m_edit->createStandardContextMenu()), m_checker,
                     text.mid(word.start, word.length), room, replace, globalPosition);
    return true;
}
