#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "TypedWord.h"

class QPlainTextEdit;
class SpellChecker;

// The red wavy underline under the misspelt words of a memo. It only draws: the memo's text, its
// undo history and what is saved stay as typed. The word being typed is marked once the cursor
// leaves it, and a memo in another language not at all.
class MemoSpelling : public QSyntaxHighlighter {
    Q_OBJECT

public:
    MemoSpelling(QPlainTextEdit* memo, SpellChecker& checker);
    ~MemoSpelling() override;
    Q_DISABLE_COPY_MOVE(MemoSpelling)

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged();
    void CursorMoved();
    void RehighlightTypedBlock();
    // Whether the memo's text of several paragraphs is in another language, judged once per text.
    bool WholeTextInAnotherLanguage();
    void ForgetLanguage();

    QPlainTextEdit* m_memo;
    SpellChecker& m_checker;
    TypedWord m_typed;
    QTextBlock m_typedBlock;  // the paragraph last highlighted with the cursor in it while typing
    QString m_judgedText;
    bool m_judged = false;
    bool m_otherLanguage = false;
    bool m_otherLanguageChanged = false;
};
