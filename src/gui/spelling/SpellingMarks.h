#pragma once

#include <QString>
#include <vector>

#include "SpellingWords.h"

class SpellChecker;

// The words of the text that the checker marks as misspelt. The word that touches typingAt (the
// word being typed, where the cursor is; -1 for none) is left out until the cursor leaves it.
std::vector<WordSpan> MisspeltWords(SpellChecker& checker, const QString& text,
                                    qsizetype typingAt = -1);

// The marked word that the text position is in or touches at either end, or a zero-length span.
WordSpan MisspeltWordAt(SpellChecker& checker, const QString& text, qsizetype position);

// The marks of a whole field's text, with one look-up per word: its misspelt words, the word
// touching typingAt left out, or none when the text is in another language (see InAnotherLanguage).
struct FieldMarks {
    std::vector<WordSpan> misspelt;
    bool otherLanguage = false;
};
FieldMarks MarkField(SpellChecker& checker, const QString& text, qsizetype typingAt = -1);

// True when a field's text is most likely written in a language of neither dictionary: of at least
// kLanguageJudgedFrom words, more than half are unknown to both. Such a field is left unmarked
// rather than turned all red; a shorter text is always judged word by word.
bool InAnotherLanguage(SpellChecker& checker, const QString& text);
inline constexpr qsizetype kLanguageJudgedFrom = 4;

// True when the position is in the word or touches it at either end.
inline bool Touches(const WordSpan& word, qsizetype position) {
    return position >= word.start && position <= word.start + word.length;
}
