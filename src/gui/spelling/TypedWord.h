#pragma once

#include <QString>

// Whether the user is typing the word at a field's cursor: from an edit made while the field has
// focus until the cursor moves out of that word or the field loses focus. That word is not marked
// meanwhile, so that an unfinished word does not turn red at every keystroke.
//
// A field reports its text's changes and its cursor's moves, in whichever order its signals come:
// a move in a text that changed since the last report is taken for the change's own move. Reports
// of an unchanged text (a highlighter's format changes) are no edit.
class TypedWord {
public:
    // The field's text may have changed; the cursor is at position. Returns true when this began
    // the typing (the word at the cursor is no longer marked).
    bool Changed(const QString& text, qsizetype position, bool hasFocus);
    // The cursor moved to position; returns true when this ended the typing (the marks change).
    bool Moved(const QString& text, qsizetype position, bool hasFocus);
    // The field lost focus; returns true when this ended the typing.
    bool Left();

    bool IsTyping() const { return m_typing; }

private:
    bool m_typing = false;
    QString m_text;
    qsizetype m_position = 0;
};
