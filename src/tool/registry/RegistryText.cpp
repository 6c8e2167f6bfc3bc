/*
 * Turns the raw bytes of a table into text and splits the text into records. DecodeRegistryText
 * settles the encoding from the first bytes, or by counting UTF-8 sequences when there is no mark,
 * and refuses workbooks and binary files. RegistryRecords then guesses the separator from the
 * header line and walks the text once, with Next giving one record per call. The position and line
 * number it keeps between calls only move forward.
 */
#include "RegistryText.h"

#include <QStringDecoder>
#include <array>

#include "CodePages.h"
#include "ToolCommands.h"

namespace {

// A record may have exactly this many fields; the next one makes addField throw.
constexpr int kMaxFields = 1000;

const QString kSaveAsCsv = QStringLiteral(
    "откройте его в табличной программе и сохраните как «CSV UTF-8» (Excel) или «Текст CSV» в "
    "кодировке UTF-8 (LibreOffice Calc)");

UsageError Refused(const QString& what) {
    return UsageError{QStringLiteral("%1, а не таблица CSV: %2").arg(what, kSaveAsCsv)};
}

int LineAt(const QByteArray& bytes, qsizetype at) {
    int line = 1;
    for (qsizetype i = 0; i < at; ++i) {
        // A lone CR ends a line as a Mac wrote it.
        line += bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == at || bytes[i + 1] != '\n'));
    }
    return line;
}

// The length of the UTF-8 sequence at bytes[at], 0 when none starts there.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype at) {
    // Bytes past the end read as 0, which is no continuation byte, so a sequence cut off by the
    // end of the file gives 0. For "ё", D1 91, the lead gives 2, and 91 masked with C0 is 80, so
    // the result is 2.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    const uchar lead = byte(at);
    const int length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Decodes UTF-8 strictly; the first byte that does not fit is named with its line.
QString StrictUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // The decoder tells only that something was wrong, not where, so the bytes are walked again up
    // to the first one that starts no sequence.
    qsizetype at = 0;
    while (at < bytes.size() && Utf8SequenceAt(bytes, at) > 0) {
        at += Utf8SequenceAt(bytes, at);
    }
    throw UsageError{
        QStringLiteral("строка %1: байт 0x%2 не из UTF-8, в которой записан файл; %3")
            .arg(QString::number(LineAt(bytes, at)),
                 QString::number(uchar(at < bytes.size() ? bytes[at] : 0), 16).toUpper(),
                 kSaveAsCsv)};
}

// Whether bytes without a byte-order mark are UTF-8: more of their non-ASCII bytes form UTF-8
// sequences than not. Windows-1251 text forms one only by chance (a capital letter before "ё").
bool MostlyUtf8(const QByteArray& bytes) {
    qsizetype sequences = 0;
    qsizetype strays = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = Utf8SequenceAt(bytes, at);
        sequences += length > 1;
        strays += length == 0;
        at += length > 0 ? length : 1;
    }
    // "Иван" is C8 E2 E0 ED in Windows-1251, which makes four strays and no sequence; in UTF-8 it
    // makes four sequences. Pure ASCII gives 0 and 0, hence false, which does no harm as both
    // encodings share ASCII.
    return sequences > strays;
}

QString Utf16(const QByteArray& bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // Drops the byte-order mark; the callers have matched it, so at least two bytes are there.
    QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError()) {
        // The decoder puts U+FFFD where it could not decode, so the first one shows the place. If
        // none is found, the line comes out as 1.
        const qsizetype at = text.indexOf(QChar::ReplacementCharacter);
        const int line = int(text.left(std::max<qsizetype>(at, 0)).count(QLatin1Char('\n'))) + 1;
        throw UsageError{QStringLiteral("строка %1: файл в UTF-16 поврежден; %2")
                             .arg(QString::number(line), kSaveAsCsv)};
    }
    return text;
}

}  // namespace

QString DecodeRegistryText(const QByteArray& bytes) {
    if (bytes.startsWith("PK\x03\x04")) {
        throw Refused(QStringLiteral("файл — книга Excel (.xlsx) или Calc (.ods) либо архив ZIP"));
    }
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        throw Refused(QStringLiteral("файл — книга Excel 97–2003 (.xls)"));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return Utf16(bytes, QStringDecoder::Utf16LE);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return Utf16(bytes, QStringDecoder::Utf16BE);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return StrictUtf8(bytes.mid(3));
    }
    // Has to follow the UTF-16 tests, since Latin letters there contain zero bytes: "a" is 61 00
    // in little-endian order.
    if (bytes.contains('\0')) {
        throw Refused(QStringLiteral("файл не текстовый"));
    }
    return MostlyUtf8(bytes) ? StrictUtf8(bytes) : FromWindows1251(bytes);
}

RegistryRecords::RegistryRecords(const QString& text) : m_text(text) {
    // Only the first line is counted, without what stands in quotes: in surname;"name, first";id
    // there are two semicolons and no comma. A doubled quote flips the flag twice and so changes
    // nothing.
    std::array<int, 3> counts{};
    const std::array<QChar, 3> separators{QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            break;
        }
        for (std::size_t i = 0; !quoted && i < separators.size(); ++i) {
            counts[i] += c == separators[i] ? 1 : 0;
        }
    }
    // On a tie the earlier separator wins, so a header with none of the three is split at ";".
    std::size_t most = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        most = counts[i] > counts[most] ? i : most;
    }
    m_separator = separators[most];
}

QChar RegistryRecords::Peek(qsizetype ahead) const {
    // Past the end this is a null character, which matches neither a quote nor LF, so callers need
    // no bounds test of their own.
    return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
}

bool RegistryRecords::TakeLineEnd() {
    // The caller must make sure that m_at is still inside the text.
    const QChar c = m_text[m_at];
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
        return false;
    }
    m_at += c == QLatin1Char('\r') && Peek(1) == QLatin1Char('\n') ? 2 : 1;
    ++m_line;
    return true;
}

std::optional<RegistryRecord> RegistryRecords::Next() {
    // Text that ends with a line break stops here and gives no extra empty record, while an empty
    // line in the middle gives a record of one empty field.
    if (m_at >= m_text.size()) {
        return std::nullopt;
    }
    RegistryRecord record{m_line, {}};
    QString field;
    bool quoted = false;
    const auto addField = [&] {
        if (record.fields.size() == kMaxFields) {
            throw UsageError{
                QStringLiteral("строка %1: больше %2 полей, в таблице людей столько не бывает")
                    .arg(QString::number(record.line), QString::number(kMaxFields))};
        }
        record.fields << field;
        field.clear();
    };
    while (m_at < m_text.size()) {
        const QChar c = m_text[m_at];
        if (quoted) {
            if (c == QLatin1Char('"') && Peek(1) == QLatin1Char('"')) {
                field += c;
                m_at += 2;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
                ++m_at;
            } else {
                // A line break inside quotes stays in the field unchanged, CR LF as both
                // characters, but TakeLineEnd still counts it, so later records carry the right
                // line.
                const qsizetype before = m_at;
                if (!TakeLineEnd()) {
                    ++m_at;
                }
                field += m_text.mid(before, m_at - before);
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting anywhere in a field, not just at its start: ab"c;d"e becomes
            // abc;de.
            quoted = true;
            ++m_at;
        } else if (c == m_separator) {
            addField();
            ++m_at;
        } else if (TakeLineEnd()) {
            addField();
            return record;
        } else {
            field += c;
            ++m_at;
        }
    }
    if (quoted) {
        throw UsageError{
            QStringLiteral("строка %1: кавычка не закрыта").arg(QString::number(record.line))};
    }
    // The last record may end without a line break, so its final field is added here.
    addField();
    return record;
}
