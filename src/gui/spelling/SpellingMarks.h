#pragma once

#include <QString>
#include <vector>

#include "SpellingWords.h"

class SpellChecker;

// The words of the text that the checker marks as misspelt.
std::vector<WordSpan> MisspeltWords(SpellChecker& checker, const QString& text);

// The marked word that the text position is in or touches at either end, or a zero-length span.
WordSpan MisspeltWordAt(SpellChecker& checker, const QString& text, qsizetype position);
