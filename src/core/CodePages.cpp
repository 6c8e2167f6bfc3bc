#include "CodePages.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// The upper half of a single-byte code page, taken from the system's converter, and its inverse.
// The lower half is ASCII in both code pages; ICU's IBM866 reorders 0x1A, 0x1C and 0x7F, which the
// OEM conversion of typed text does not, so only the upper half comes from the converter.
struct UpperHalf {
    std::array<char16_t, 128> characters{};
    QHash<char32_t, char> bytes;
};

UpperHalf LoadUpperHalf(const char* codePage) {
    QStringDecoder decoder(codePage, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) {
        qFatal("No converter for the %s code page", codePage);
    }
    UpperHalf half;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        const QString decoded = decoder.decode(QByteArrayView(&c, 1));
        const char16_t unit = decoded.size() == 1 ? decoded.at(0).unicode() : kReplacementCharacter;
        // Unassigned bytes come back as U+FFFD or as the C1 control of the same number.
        const bool assigned = unit != kReplacementCharacter && (unit < 0x80 || unit > 0x9F);
        half.characters[byte - 0x80] = assigned ? unit : kReplacementCharacter;
        if (assigned) {
            half.bytes.insert(unit, c);
        }
    }
    return half;
}

const UpperHalf& Windows1251() {
    static const UpperHalf half = LoadUpperHalf("windows-1251");
    return half;
}

const UpperHalf& Cp866() {
    static const UpperHalf half = LoadUpperHalf("IBM866");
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

QString FromWindows1251(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte < 0x80 ? QChar(char16_t{byte})
                                : QChar(Windows1251().characters[byte - 0x80]));
    }
    return text;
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
