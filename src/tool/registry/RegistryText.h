#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

// The text of a registry table as spreadsheets save it, and its records. Errors are thrown as
// UsageError whose message names the line but not the file.

// The largest registry read: far above the identifiers of any festival, and it keeps the memory of
// a hostile file bounded.
inline constexpr qint64 kMaxRegistryBytes = 32 * 1024 * 1024;

// The text of a table's bytes: UTF-16 with its byte-order mark (Excel's "Unicode text"), UTF-8
// with or without one, or Windows-1251 (plain "CSV" on a Russian system). A file that is mostly
// UTF-8 is UTF-8: a byte that does not fit is named with its line. A workbook (.xlsx, .ods, .xls)
// or a file that is not text is refused for what it is.
QString DecodeRegistryText(const QByteArray& bytes);

// One record of the table with the line it starts on.
struct RegistryRecord {
    int line = 0;
    QStringList fields;
};

// Splits CSV text into records: fields between separators, quoted fields with "" for a quote and
// line breaks inside, CR LF, LF or a lone CR (old Mac) between records. The separator is the one
// of ";", "," and a tab that the header row uses most (outside quotes).
class RegistryRecords {
public:
    explicit RegistryRecords(const QString& text);

    // The next record; nothing at the end. Throws UsageError for a quote that is never closed and
    // for a record of more fields than any table of people has.
    std::optional<RegistryRecord> Next();

private:
    QChar Peek(qsizetype ahead) const;
    // Whether a line ends at the current character; steps over it (both characters of CR LF).
    bool TakeLineEnd();

    const QString& m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};
