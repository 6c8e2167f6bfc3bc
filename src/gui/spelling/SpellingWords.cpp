#include "SpellingWords.h"

#include <QLatin1String>

namespace {

bool IsWordLetter(QChar c) {
    return c.isLetter() || c.isMark();
}

bool IsInnerJoiner(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-');
}

// A piece between blanks that is an address: the words in it are not language.
bool IsAddress(QStringView piece) {
    return piece.contains(QLatin1Char('@')) || piece.contains(QLatin1String("://")) ||
           piece.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// True for a word of two or more letters written in capitals only.
bool IsAbbreviation(QStringView word) {
    int letters = 0;
    for (const QChar c : word) {
        if (c.isLetter()) {
            if (!c.isUpper()) {
                return false;
            }
            ++letters;
        }
    }
    return letters >= 2;
}

// The words of one piece between blanks, which is not an address.
void CollectWords(QStringView text, qsizetype from, qsizetype to, std::vector<WordSpan>& words) {
    qsizetype i = from;
    while (i < to) {
        const QChar c = text.at(i);
        if (!IsWordLetter(c) && !c.isDigit() && c != QLatin1Char('_')) {
            ++i;
            continue;
        }
        // A run of letters, digits and underscores, with single joiners between them.
        const qsizetype start = i;
        bool hasDigit = false;
        while (i < to) {
            const QChar d = text.at(i);
            const bool joinsLetters = IsInnerJoiner(d) && i + 1 < to &&
                                      IsWordLetter(text.at(i + 1)) && IsWordLetter(text.at(i - 1));
            if (d.isDigit() || d == QLatin1Char('_')) {
                hasDigit = true;
            } else if (!IsWordLetter(d) && !joinsLetters) {
                break;
            }
            ++i;
        }
        const QStringView word = text.mid(start, i - start);
        if (!hasDigit && !IsAbbreviation(word)) {
            words.push_back({start, i - start});
        }
    }
}

}  // namespace

std::vector<WordSpan> CheckableWords(QStringView text) {
    std::vector<WordSpan> words;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && text.at(i).isSpace()) {
            ++i;
        }
        const qsizetype start = i;
        while (i < size && !text.at(i).isSpace()) {
            ++i;
        }
        if (i > start && !IsAddress(text.mid(start, i - start))) {
            CollectWords(text, start, i, words);
        }
    }
    return words;
}
