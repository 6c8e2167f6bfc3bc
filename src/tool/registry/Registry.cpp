/*
 * Reads the committee's CSV table into a hash from identifier to names, and looks identifiers up
 * in it. The bytes are decoded first, then the header row decides the separator, and CsvRecords
 * hands out one record at a time. The first record fixes where the four needed columns stand, and
 * the later ones are read through those positions. Reading stops at the first wrong row with a
 * UsageError, so a registry is returned whole or not at all. Errors from the parser carry just the
 * line, and Read adds the file's path.
 */
#include "Registry.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

#include "CodePages.h"
#include "ParticipantId.h"
#include "ToolCommands.h"

namespace {

// A spreadsheet saved as "CSV UTF-8" starts with a byte-order mark; one saved as plain "CSV" on a
// Russian system is Windows-1251. Bytes that are not UTF-8 can only be the latter.
QString DecodeTable(QByteArray bytes) {
    // The mark goes before either decoding; read as Windows-1251 it would become three characters
    // in front of the first column's name.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // Stateless makes an incomplete sequence at the end of the bytes an error, instead of keeping
    // it for a next call. Without it, a Windows-1251 table ending in such a byte could pass as
    // UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromWindows1251(bytes) : text;
}

// One record of the table with the line it starts on.
struct Record {
    int line = 0;
    QStringList fields;
};

// Splits CSV text into records: fields between separators, quoted fields with "" for a quote and
// line breaks inside, CR LF or LF between records.
class CsvRecords {
public:
    // Keeps a reference to the text, so the string must outlive this object.
    CsvRecords(const QString& text, QChar separator) : m_text(text), m_separator(separator) {}

    // The next record; nothing at the end. Throws UsageError (message without the file) for a
    // quote that is never closed.
    std::optional<Record> Next() {
        // A line break at the end of the text therefore yields no extra empty record.
        if (m_at >= m_text.size()) {
            return std::nullopt;
        }
        Record record{m_line, {}};
        QString field;
        bool quoted = false;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text[m_at];
            if (quoted) {
                // A doubled quote must be tested before a closing one. In "a""b" the pair adds one
                // quote and the extra step skips its second half, giving a"b.
                if (c == QLatin1Char('"') && Peek(1) == QLatin1Char('"')) {
                    field += c;
                    ++m_at;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    m_line += c == QLatin1Char('\n') ? 1 : 0;
                    field += c;
                }
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == m_separator) {
                record.fields << field;
                field.clear();
            } else if (c == QLatin1Char('\n') ||
                       (c == QLatin1Char('\r') && Peek(1) == QLatin1Char('\n'))) {
                m_at += c == QLatin1Char('\r') ? 2 : 1;
                ++m_line;
                record.fields << field;
                return record;
            } else {
                field += c;
            }
        }
        if (quoted) {
            throw UsageError{QStringLiteral("строка %1: кавычка не закрыта").arg(record.line)};
        }
        // The last record may lack a line break, so it is finished here.
        record.fields << field;
        return record;
    }

private:
    QChar Peek(qsizetype ahead) const {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }

    const QString& m_text;
    const QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};

// The separator is the one of ";" and "," that the header row uses (outside quotes).
QChar SeparatorOf(const QString& text) {
    // Counting stops at the first line break outside quotes. A doubled quote flips the flag twice
    // and so leaves it as it was. On a tie, including a header with neither character, ";" is
    // chosen.
    int semicolons = 0;
    int commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            break;
        } else if (!quoted) {
            semicolons += c == QLatin1Char(';') ? 1 : 0;
            commas += c == QLatin1Char(',') ? 1 : 0;
        }
    }
    return semicolons >= commas ? QLatin1Char(';') : QLatin1Char(',');
}

// The order matters: Read asks for these columns by index, 0 for the identifier and 1 to 3 for the
// names.
constexpr std::array<const char*, 4> kColumns{"participant_id", "surname", "name", "patronymic"};

bool IsBlank(const Record& record) {
    for (const QString& field : record.fields) {
        if (!field.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

Registry Registry::Read(const QString& path) {
    const auto fail = [&](const QString& reason) {
        return UsageError{QStringLiteral("реестр «%1»: %2").arg(path, reason)};
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw fail(QStringLiteral("не удается прочитать файл (%1)").arg(file.errorString()));
    }
    const QString text = DecodeTable(file.readAll());
    Registry registry;
    try {
        CsvRecords records(text, SeparatorOf(text));
        // An empty table has no header; the loop below then finds no column and reports the first
        // as missing.
        const std::optional<Record> header = records.Next();
        std::array<qsizetype, kColumns.size()> columns{};
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            const QLatin1String column(kColumns[i]);
            columns[i] = -1;
            for (qsizetype f = 0; header && f < header->fields.size(); ++f) {
                if (header->fields[f].trimmed().compare(column, Qt::CaseInsensitive) == 0) {
                    // The search goes on after a match, so of two columns with the same name the
                    // last is used.
                    columns[i] = f;
                }
            }
            if (columns[i] < 0) {
                throw UsageError{
                    QStringLiteral("строка 1: в заголовке нет столбца «%1»").arg(column)};
            }
        }
        while (const std::optional<Record> record = records.Next()) {
            // Spreadsheets can leave rows of bare separators; they are skipped before the
            // identifier is required.
            if (IsBlank(*record)) {
                continue;
            }
            const auto field = [&](std::size_t column) {
                const qsizetype index = columns[column];
                // A row may be shorter than the header; the fields it lacks read as empty.
                return index < record->fields.size() ? record->fields[index].trimmed() : QString();
            };
            const QString typedId = field(0);
            const QByteArray digits = NormalizeParticipantId(typedId);
            const bool nineDigits = digits.size() == kParticipantIdLength &&
                                    std::all_of(digits.begin(), digits.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
            if (!nineDigits) {
                throw UsageError{QStringLiteral("строка %1: «%2» не идентификатор участника (нужно "
                                                "девять цифр, можно с дефисами)")
                                     .arg(record->line)
                                     .arg(typedId)};
            }
            // Builds the key in the form that Find expects: 123456789 becomes 123-456-789. The
            // slices rely on the length check above.
            const QByteArray stored = digits.left(3) + '-' + digits.mid(3, 3) + '-' + digits.mid(6);
            // For an identifier listed twice, the later row replaces the earlier.
            registry.m_people.insert(stored, Names{field(1), field(2), field(3)});
        }
    } catch (const UsageError& error) {
        throw fail(error.message);
    }
    return registry;
}

// The pointer leads into the hash, so it holds while the registry lives and is not changed.
const Registry::Names* Registry::Find(const QByteArray& storedId) const {
    const auto found = m_people.constFind(storedId);
    return found == m_people.constEnd() ? nullptr : &found.value();
}
