/*
 * Joins the word splitter to the checker: the text is cut into checkable words and those the
 * checker rejects are kept, in text order.
 */
#include "SpellingMarks.h"

#include "SpellChecker.h"

std::vector<WordSpan> MisspeltWords(SpellChecker& checker, const QString& text) {
    std::vector<WordSpan> misspelt;
    if (!checker.IsReady()) {
        return misspelt;
    }
    for (const WordSpan& word : CheckableWords(text)) {
        if (checker.IsMisspelt(text.mid(word.start, word.length))) {
            misspelt.push_back(word);
        }
    }
    return misspelt;
}

WordSpan MisspeltWordAt(SpellChecker& checker, const QString& text, qsizetype position) {
    for (const WordSpan& word : MisspeltWords(checker, text)) {
        // Both ends count: a word at 3 of length 5 matches positions 3 to 8, so a cursor right
        // behind its last letter finds it.
        if (position >= word.start && position <= word.start + word.length) {
            return word;
        }
    }
    return {};
}
