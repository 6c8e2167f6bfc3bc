#include "CodePages.h"

#include <QHash>
#include <array>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

using UpperHalfTable = std::array<char16_t, 128>;

// The upper halves (bytes 0x80 to 0xFF) of the two code pages; the lower half is ASCII in both.
// Built in, so that no platform needs a converter library. The one unassigned byte, 0x98 of
// Windows-1251, is U+FFFD.
// clang-format off
constexpr UpperHalfTable kWindows1251Upper = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 to 0xFF: А to я in alphabetical order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr UpperHalfTable kCp866Upper = {
    // 0x80 to 0xAF: А to п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0 to 0xEF: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// One code page's upper half and its inverse.
struct UpperHalf {
    const UpperHalfTable& characters;
    QHash<char32_t, char> bytes;
};

UpperHalf MakeUpperHalf(const UpperHalfTable& characters) {
    UpperHalf half{characters, {}};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char16_t unit = characters[byte - 0x80];
        if (unit != kReplacementCharacter) {
            half.bytes.insert(unit, static_cast<char>(byte));
        }
    }
    return half;
}

const UpperHalf& Windows1251() {
    static const UpperHalf half = MakeUpperHalf(kWindows1251Upper);
    return half;
}

const UpperHalf& Cp866() {
    static const UpperHalf half = MakeUpperHalf(kCp866Upper);
    return half;
}

// The byte of one code point, or 0 with *found false when the code page lacks it.
char ByteOf(const UpperHalf& half, char32_t codePoint, bool* found) {
    if (codePoint < 0x80) {
        *found = true;
        return static_cast<char>(codePoint);
    }
    const auto it = half.bytes.constFind(codePoint);
    *found = it != half.bytes.constEnd();
    return *found ? it.value() : '\0';
}

// Calls visit(codePoint) for each character of text; a stray surrogate counts as one character
// that no code page holds.
template <typename Visit>
void ForEachCodePoint(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text.at(++i)));
        } else {
            visit(unit.isSurrogate() ? char32_t{kReplacementCharacter} : char32_t{unit.unicode()});
        }
    }
}

QString Composed(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

}  // namespace

QByteArray ToWindows1251(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    ForEachCodePoint(Composed(text), [&](char32_t codePoint) {
        bool found = false;
        const char byte = ByteOf(Windows1251(), codePoint, &found);
        bytes.append(found ? byte : '?');
    });
    return bytes;
}

static QString FromUpperHalf(const UpperHalf& half, const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte < 0x80 ? QChar(char16_t{byte}) : QChar(half.characters[byte - 0x80]));
    }
    return text;
}

QString FromWindows1251(const QByteArray& bytes) {
    return FromUpperHalf(Windows1251(), bytes);
}

QString FromCp866(const QByteArray& bytes) {
    return FromUpperHalf(Cp866(), bytes);
}

QString ThroughWindows1251(const QString& text) {
    return FromWindows1251(ToWindows1251(text));
}

QString ThroughOemCodePage(const QString& text) {
    QString result;
    result.reserve(text.size());
    ForEachCodePoint(Composed(text), [&](char32_t codePoint) {
        bool found = false;
        ByteOf(Cp866(), codePoint, &found);
        if (found) {
            result.append(QChar(static_cast<char16_t>(codePoint)));  // CP866 is all in the BMP
        } else {
            result.append(QLatin1Char('?'));
        }
    });
    return result;
}

namespace {

// Close counterparts that the compatibility decomposition does not give: letters with a stroke or
// ligatures without a decomposition, and typographic marks that Windows-1251 lacks.
struct PlainForm {
    char32_t codePoint;
    const char* plain;
};

// clang-format off
constexpr PlainForm kPlainForms[] = {
    {0x00B4, "'"}, {0x00C6, "AE"}, {0x00D0, "D"}, {0x00D7, "x"}, {0x00D8, "O"}, {0x00DE, "Th"},
    {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00F0, "d"}, {0x00F8, "o"}, {0x00FE, "th"}, {0x0110, "D"},
    {0x0111, "d"}, {0x0126, "H"}, {0x0127, "h"}, {0x0131, "i"}, {0x0141, "L"}, {0x0142, "l"},
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"}, {0x0167, "t"}, {0x02B9, "'"}, {0x02BA, "\""},
    {0x02BC, "'"}, {0x02C8, "'"}, {0x02DD, "\""}, {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"},
    {0x2015, "-"}, {0x201B, "'"}, {0x201F, "\""}, {0x2032, "'"}, {0x2033, "\""}, {0x2035, "'"},
    {0x2036, "\""}, {0x2043, "-"}, {0x2044, "/"}, {0x2212, "-"}, {0x2215, "/"}, {0x3003, "\""},
};
// clang-format on

const char* PlainFormOf(char32_t codePoint) {
    for (const PlainForm& form : kPlainForms) {
        if (form.codePoint == codePoint) {
            return form.plain;
        }
    }
    return nullptr;
}

bool IsCombiningMark(char32_t codePoint) {
    switch (QChar::category(codePoint)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

// The close counterpart of one code point in Windows-1251, or false when there is none.
bool AppendCounterpart(char32_t codePoint, QByteArray* bytes, bool decompose) {
    bool found = false;
    const char byte = ByteOf(Windows1251(), codePoint, &found);
    if (found) {
        bytes->append(byte);
        return true;
    }
    if (const char* plain = PlainFormOf(codePoint)) {
        bytes->append(plain);
        return true;
    }
    if (IsCombiningMark(codePoint)) {
        return true;  // a diacritic left over from the base letter: the plain letter stands
    }
    if (!decompose) {
        return false;
    }
    const QString decomposed =
        QString::fromUcs4(&codePoint, 1).normalized(QString::NormalizationForm_KD);
    if (decomposed.size() == 1 && decomposed.at(0).unicode() == codePoint) {
        return false;
    }
    QByteArray counterpart;
    bool complete = true;
    ForEachCodePoint(decomposed, [&](char32_t part) {
        complete = complete && AppendCounterpart(part, &counterpart, false);
    });
    if (!complete || counterpart.isEmpty()) {
        return false;
    }
    bytes->append(counterpart);
    return true;
}

}  // namespace

QByteArray ToWindows1251BestFit(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    ForEachCodePoint(Composed(text), [&](char32_t codePoint) {
        if (!AppendCounterpart(codePoint, &bytes, true)) {
            bytes.append('?');
        }
    });
    return bytes;
}
