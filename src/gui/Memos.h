#pragma once

#include <QPlainTextEdit>

// A memo's text as the user typed it, lines joined by "\n". Unlike toPlainText(), it keeps
// no-break spaces, which belong to the passport's text.
QString ReadMemoText(const QPlainTextEdit* memo);

// The length of a memo's text as the document will hold it: a line break counts two characters
// (CR LF).
int DocumentTextLength(const QString& memoText);

// A memo that the user cannot fill past maxLength characters (counted as above), whether typing,
// pasting, dropping or composing: what does not fit is refused before it goes in, so the undo
// history stays the user's own. Text set by the program is not limited.
class LimitedMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
    using QPlainTextEdit::QPlainTextEdit;

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The characters that may still go in, counting what the selection would replace.
    int Room() const;
    // The longest beginning of text that fits the room.
    QString Fit(QString text) const;

    int m_maxLength = -1;  // no limit
};
