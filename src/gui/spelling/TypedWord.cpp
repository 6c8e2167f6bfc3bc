#include "TypedWord.h"

#include "SpellingMarks.h"

namespace {

// True when one word touches both positions.
bool InOneWord(const QString& text, qsizetype first, qsizetype second) {
    for (const WordSpan& word : CheckableWords(text)) {
        if (Touches(word, first)) {
            return Touches(word, second);
        }
    }
    return false;
}

}  // namespace

bool TypedWord::Changed(const QString& text, qsizetype position, bool hasFocus) {
    if (text == m_text) {
        return false;
    }
    const bool began = hasFocus && !m_typing;
    m_typing = hasFocus;
    m_text = text;
    m_position = position;
    return began;
}

bool TypedWord::Moved(const QString& text, qsizetype position, bool hasFocus) {
    if (text != m_text) {
        Changed(text, position, hasFocus);
        return false;
    }
    const bool ended = m_typing && !InOneWord(text, m_position, position);
    m_position = position;
    if (ended) {
        m_typing = false;
    }
    return ended;
}

bool TypedWord::Left() {
    const bool ended = m_typing;
    m_typing = false;
    return ended;
}
