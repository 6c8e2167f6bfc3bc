#pragma once

#include <QSyntaxHighlighter>

class QPlainTextEdit;
class SpellChecker;

// The red wavy underline under the misspelt words of a memo. It only draws: the memo's text, its
// undo history and what is saved stay as typed.
class MemoSpelling : public QSyntaxHighlighter {
    Q_OBJECT

public:
    MemoSpelling(QPlainTextEdit* memo, SpellChecker& checker);

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker& m_checker;
};
