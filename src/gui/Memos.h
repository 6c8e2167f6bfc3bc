#pragma once

class QPlainTextEdit;
class QString;

// A memo's text as the user typed it, lines joined by "\n". Unlike toPlainText(), it keeps
// no-break spaces, which belong to the passport's text.
QString MemoText(const QPlainTextEdit* memo);

// The length of a memo's text as the document will hold it: a line break counts two characters
// (CR LF).
int DocumentTextLength(const QString& memoText);

// Keeps a memo within maxLength (counted as above) whatever the user types, pastes or drops:
// what goes past the limit is cut from the end of the inserted text.
void LimitMemoLength(QPlainTextEdit* memo, int maxLength);
