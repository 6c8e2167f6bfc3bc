/*
 * Turns a text into the spans to underline, by asking the checker about each checkable word.
 * MarkField also counts the unknown words to judge the language; the other functions judge word by
 * word or pass on its verdict.
 */
#include "SpellingMarks.h"

#include "SpellChecker.h"

std::vector<WordSpan> MisspeltWords(SpellChecker& checker, const QString& text,
                                    qsizetype typingAt) {
    std::vector<WordSpan> misspelt;
    if (!checker.IsReady()) {
        return misspelt;
    }
    for (const WordSpan& word : CheckableWords(text)) {
        // Testing the position first spares a look-up of the half-typed word.
        if ((typingAt < 0 || !Touches(word, typingAt)) &&
            checker.IsMisspelt(text.mid(word.start, word.length))) {
            misspelt.push_back(word);
        }
    }
    return misspelt;
}

WordSpan MisspeltWordAt(SpellChecker& checker, const QString& text, qsizetype position) {
    for (const WordSpan& word : MisspeltWords(checker, text)) {
        if (Touches(word, position)) {
            return word;
        }
    }
    return {};
}

FieldMarks MarkField(SpellChecker& checker, const QString& text, qsizetype typingAt) {
    FieldMarks marks;
    if (!checker.IsReady()) {
        return marks;
    }
    const std::vector<WordSpan> words = CheckableWords(text);
    qsizetype unknown = 0;
    for (const WordSpan& word : words) {
        if (checker.IsMisspelt(text.mid(word.start, word.length))) {
            // The word being typed counts here even though it is not marked, so the verdict does
            // not depend on the cursor.
            ++unknown;
            if (typingAt < 0 || !Touches(word, typingAt)) {
                marks.misspelt.push_back(word);
            }
        }
    }
    const auto total = qsizetype(words.size());
    // Of 4 words, 2 unknown keep their marks (4 > 4 fails), while 3 unknown clear them (6 > 4).
    marks.otherLanguage = total >= kLanguageJudgedFrom && unknown * 2 > total;
    if (marks.otherLanguage) {
        marks.misspelt.clear();
    }
    return marks;
}

bool InAnotherLanguage(SpellChecker& checker, const QString& text) {
    return MarkField(checker, text).otherLanguage;
}
