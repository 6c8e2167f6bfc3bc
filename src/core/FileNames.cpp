/*
 * Carries file names through QString even when their bytes are not valid UTF-8, and words names
 * for display. FileNameFromNative stores each undecodable byte as the low surrogate 0xDC00 + byte,
 * and NativeFileName turns such a lone unit back into its byte; FileSystemPath relies on that
 * outside Windows. For display, ShownFileName guesses a code page for each part of the path that
 * holds an escape and names it in brackets, while WithControlsEscaped makes control characters
 * visible.
 */
#include "FileNames.h"

#include <QDir>
#include <QStringList>

#include "CodePages.h"

namespace {

// Only bytes 0x80 to 0xFF can be undecodable, since ASCII is valid UTF-8 by itself, so the escapes
// span these 128 units.
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool IsEscape(QChar unit) {
    return unit.unicode() >= kFirstEscape && unit.unicode() <= kLastEscape;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when there is none.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only codes past
    // U+10FFFF, so they are refused along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // Surrogates are refused because ED B2 80 would otherwise decode to 0xDC80, which is an escape
    // here; least refuses overlong forms such as E0 80 80.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

// The number of Russian letters in text, or -1 when a character that came from a byte of the
// upper half is not a letter, digit, blank or punctuation (read in the wrong code page, Cyrillic
// turns into box drawing and signs).
int RussianLettersIfReadable(const QString& text, const QByteArray& bytes) {
    int letters = 0;
    // Both code pages give one UTF-16 unit per byte, so text[i] comes from bytes[i].
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            continue;
        }
        const QChar c = text[i];
        // The numero sign is a symbol, but as common in Russian names as any punctuation.
        if (!c.isLetterOrNumber() && !c.isSpace() && !c.isPunct() && c != u'№') {
            return -1;
        }
        const char16_t u = c.unicode();
        if ((u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451) {
            ++letters;
        }
    }
    return letters;
}

// One part of a name shown as text, and the code page it was read in (empty for UTF-8).
struct ShownPart {
    QString text;
    QString codePage;
};

ShownPart ShownPartOf(const QString& part) {
    if (!std::any_of(part.begin(), part.end(), IsEscape)) {
        return {part, {}};
    }
    const QByteArray bytes = NativeFileName(part);
    const QString cp866 = FromCp866(bytes);
    const QString windows1251 = FromWindows1251(bytes);
    const int cp866Letters = RussianLettersIfReadable(cp866, bytes);
    const int windows1251Letters = RussianLettersIfReadable(windows1251, bytes);
    // A tie goes to CP866: byte 0xE0 is one letter in either page. Byte 0xCF is box drawing in
    // CP866, which scores -1, so Windows-1251 is taken.
    if (cp866Letters >= 0 && cp866Letters >= windows1251Letters) {
        return {cp866, QStringLiteral("CP866")};
    }
    if (windows1251Letters >= 0) {
        return {windows1251, QStringLiteral("Windows-1251")};
    }
    QString text;
    for (const QChar unit : part) {
        text += IsEscape(unit)
                    ? QStringLiteral("\\x%1").arg(unit.unicode() - 0xDC00, 2, 16, QLatin1Char('0'))
                    : QString(unit);
    }
    // Here the label means that neither code page gave readable text; ShownFileName words it as a
    // name not in UTF-8.
    return {text, QStringLiteral("UTF-8")};
}

}  // namespace

QString FileNameFromNative(const QByteArray& bytes) {
    QString name = QString::fromUtf8(bytes);
    // Without U+FFFD nothing was replaced. A name that really contains U+FFFD takes the longer
    // path and keeps it, as its bytes form a valid sequence.
    if (!name.contains(QChar::ReplacementCharacter)) {
        return name;
    }
    name.clear();
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype valid = i;
        int length = 0;
        while (valid < bytes.size() && (length = Utf8SequenceAt(bytes, valid)) > 0) {
            valid += length;
        }
        // The valid run is decoded whole, then one bad byte is escaped and the scan resumes right
        // after it: 61 FF 62 gives "a", U+DCFF, "b".
        name += QString::fromUtf8(bytes.constData() + i, valid - i);
        if (valid < bytes.size()) {
            name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[valid])));
            ++valid;
        }
        i = valid;
    }
    return name;
}

QByteArray NativeFileName(const QString& name) {
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Only a lone surrogate is an escape; a pair is a character of its own.
        if (!IsEscape(name[i]) || (i > 0 && name[i - 1].isHighSurrogate())) {
            continue;
        }
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += char(name[i].unicode() - 0xDC00);
        start = i + 1;
    }
    // The first escape moves start past zero, so zero here means there was none.
    if (start == 0) {
        return name.toUtf8();
    }
    return bytes + QStringView(name).mid(start).toUtf8();
}

std::filesystem::path FileSystemPath(const QString& name) {
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(NativeFileName(name).toStdString());
#endif
}

QString ShownFileName(const QString& name) {
    if (!std::any_of(name.begin(), name.end(), IsEscape)) {
        return QDir::toNativeSeparators(name);
    }
    // Parts are judged one by one, as the folders of a path may have been named in different code
    // pages.
    QStringList parts = name.split(QLatin1Char('/'));
    QStringList codePages;
    for (QString& part : parts) {
        ShownPart shown = ShownPartOf(part);
        part = shown.text;
        if (!shown.codePage.isEmpty() && !codePages.contains(shown.codePage)) {
            codePages << shown.codePage;
        }
    }
    // The list has at least one entry, since the escape found above lies in some part; the last
    // branch is thus for two or more.
    const QString mark =
        codePages == QStringList{QStringLiteral("UTF-8")}
            ? QStringLiteral("имя не в кодировке UTF-8")
        : codePages.size() == 1
            ? QStringLiteral("имя в кодировке %1").arg(codePages[0])
            : QStringLiteral("имя в кодировках %1").arg(codePages.join(QStringLiteral(", ")));
    return QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(parts.join(u'/')), mark);
}

QString WithControlsEscaped(const QString& text) {
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (!std::any_of(text.begin(), text.end(), control)) {
        return text;
    }
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\n') {
            escaped += QLatin1String("\\n");
        } else if (c == u'\r') {
            escaped += QLatin1String("\\r");
        } else if (c == u'\t') {
            escaped += QLatin1String("\\t");
        } else if (control(c)) {
            // Padding to two digits turns U+0001 into "\x01".
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return escaped;
}
