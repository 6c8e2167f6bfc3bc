/*
 * Puts spelling corrections into a memo's context menu when it is opened on a misspelt word. The
 * event filter turns the mouse or keyboard request into a text position, and ShowMenu looks up the
 * word there and builds the action that replaces it. Where it finds nothing to correct, the event
 * goes on to the memo.
 */
#include "MemoSpellingMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "Memos.h"
#include "SpellChecker.h"
#include "SpellingMarks.h"
#include "SpellingMenu.h"

MemoSpellingMenu::MemoSpellingMenu(QPlainTextEdit* memo, SpellChecker& checker)
    : QObject(memo), m_memo(memo), m_checker(checker) {
    memo->installEventFilter(this);
    memo->viewport()->installEventFilter(this);
}

bool MemoSpellingMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu || !m_checker.IsReady()) {
        return QObject::eventFilter(watched, event);
    }
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    int position = -1;
    // The mouse position is in the viewport's coordinates, which cursorForPosition expects. Other
    // pairings of object and reason leave -1 and pass through.
    if (watched == m_memo->viewport() && menuEvent->reason() != QContextMenuEvent::Keyboard) {
        position = m_memo->cursorForPosition(menuEvent->pos()).position();
    } else if (watched == m_memo && menuEvent->reason() == QContextMenuEvent::Keyboard) {
        position = m_memo->textCursor().position();
    }
    if (position >= 0 && ShowMenu(position, menuEvent->globalPos())) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool MemoSpellingMenu::ShowMenu(int position, const QPoint& globalPosition) {
    const QTextBlock block = m_memo->document()->findBlock(position);
    const QString text = block.text();
    const WordSpan word = MisspeltWordAt(m_checker, text, position - block.position());
    // The language is judged on the whole memo, not on this paragraph alone.
    if (word.length == 0 || InAnotherLanguage(m_checker, m_memo->toPlainText())) {
        return false;
    }
    // From paragraph to document positions: a word at 6 of length 5 in a block at 40 spans 46 to
    // 51.
    const int start = block.position() + int(word.start);
    const int end = start + int(word.length);
    const auto* limited = qobject_cast<const LimitedMemo*>(m_memo);
    // -1 stands for no limit, both for a plain memo and for a negative maxLength.
    const int room = limited == nullptr || limited->maxLength() < 0
                         ? -1
                         : limited->maxLength() - DocumentTextLength(ReadMemoText(m_memo));
    QPlainTextEdit* memo = m_memo;
    // One edit block: one Ctrl+Z brings the misspelt word back.
    const auto replace = [memo, start, end](const QString& correction) {
        QTextCursor cursor(memo->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.insertText(correction);
        cursor.endEditBlock();
        // Leaves the memo's cursor just after the correction.
        memo->setTextCursor(cursor);
    };
    ExecSpellingMenu(std::unique_ptr<QMenu>(m_memo->createStandardContextMenu()), m_checker,
                     text.mid(word.start, word.length), room, replace, globalPosition);
    return true;
}
