#pragma once

#include <QStringView>
#include <vector>

// A word of a text by its place: the first character and the number of characters.
struct WordSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The words of a text that spelling looks at, in order. A word is a run of letters, with an
// apostrophe or a hyphen inside it kept ("don't", "что-то"). Left out: runs with digits or
// underscores ("5G", "mp3"), abbreviations in capitals ("МЧС", "HTML"), and every word of an
// e-mail address or a web address.
std::vector<WordSpan> CheckableWords(QStringView text);
