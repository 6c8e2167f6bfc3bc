/*
 * Keeps a memo's text within a limit counted as in the document, where a line break takes two
 * characters. Keys, pasted or dropped text and input-method commits each arrive through their own
 * handler, which measures the new text against Room() before the base class or the cursor inserts
 * it. A key that does not fit is dropped whole, while longer text is cut by Fit(). A negative
 * limit turns the checks off.
 */
#include "Memos.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// A document's raw text with its paragraph and line separators as "\n".
QString WithLineFeeds(QString text) {
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = QLatin1Char('\n');
        }
    }
    return text;
}

bool InsertsText(const QKeyEvent* event) {
    // Shortcuts go on to the base class even when the memo is full, so copying and undoing still
    // work.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return true;
    }
    return !event->text().isEmpty() && event->text().front().isPrint();
}

}  // namespace

QString ReadMemoText(const QPlainTextEdit* memo) {
    return WithLineFeeds(memo->document()->toRawText());
}

int DocumentTextLength(const QString& memoText) {
    // "ab\ncd" has 5 characters and one break, so it counts 6.
    return static_cast<int>(memoText.size() + memoText.count(QLatin1Char('\n')));
}

int LimitedMemo::Room() const {
    const int selected = DocumentTextLength(WithLineFeeds(textCursor().selectedText()));
    // With a limit of 10, a text of 9 and 3 of them selected, 4 may go in. The result is negative
    // when the program has set a longer text; then nothing fits.
    return m_maxLength - DocumentTextLength(ReadMemoText(this)) + selected;
}

QString LimitedMemo::Fit(QString text) const {
    // CR LF pairs go first, or each would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int room = Room();
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is taken or left whole, so the cut never leaves half a character. With
        // room for 3, "a\nb" gives "a\n": 1 for the letter, 2 for the break, none left for "b".
        const qsizetype step = (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
        const int cost = text.at(end) == QLatin1Char('\n') ? 2 : int(step);
        if (cost > room) {
            break;
        }
        room -= cost;
        end += step;
    }
    return text.left(end);
}

void LimitedMemo::keyPressEvent(QKeyEvent* event) {
    if (m_maxLength >= 0 && InsertsText(event)) {
        const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const int cost = lineBreak ? 2 : DocumentTextLength(event->text());
        if (cost > Room()) {
            event->accept();  // a full memo takes no more, like a full one-line edit
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedMemo::insertFromMimeData(const QMimeData* source) {
    if (m_maxLength < 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // A fragment, like the memo's own paste, so that one undo takes back the whole paste.
    textCursor().insertFragment(QTextDocumentFragment::fromPlainText(Fit(source->text())));
    ensureCursorVisible();
}

void LimitedMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (m_maxLength >= 0 && !event->commitString().isEmpty()) {
        const QString fitted = Fit(event->commitString());
        if (fitted != event->commitString()) {
            // The rest of the event is carried over, so the composition and the range it replaces
            // stay as the input method sent them.
            QInputMethodEvent shortened(event->preeditString(), event->attributes());
            shortened.setCommitString(fitted, event->replacementStart(),
                                      event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&shortened);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}
