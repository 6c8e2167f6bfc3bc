/*
 * Underlines misspelt words through Qt's syntax highlighter, which calls highlightBlock for the
 * paragraphs that change, and for the whole document when the checker emits Changed.
 */
#include "MemoSpelling.h"

#include <QPlainTextEdit>

#include "SpellChecker.h"
#include "SpellingMarks.h"

namespace {

QTextCharFormat MisspeltFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

}  // namespace

MemoSpelling::MemoSpelling(QPlainTextEdit* memo, SpellChecker& checker)
    : QSyntaxHighlighter(memo->document()), m_checker(checker) {
    connect(&m_checker, &SpellChecker::Changed, this, &QSyntaxHighlighter::rehighlight);
}

void MemoSpelling::highlightBlock(const QString& text) {
    static const QTextCharFormat misspelt = MisspeltFormat();
    // Each call gets one block's text, so the spans already count from the block's start, as
    // setFormat expects.
    for (const WordSpan& word : MisspeltWords(m_checker, text)) {
        setFormat(int(word.start), int(word.length), misspelt);
    }
}
