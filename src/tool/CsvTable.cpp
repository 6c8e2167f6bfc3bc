/*
 * Writes a semicolon-separated table through a QSaveFile, which keeps the rows in a temporary file
 * until Commit puts it in place. Open comes first and writes the mark and the header, AddRow
 * passes each field through CsvField, and Commit ends the table.
 */
#include "CsvTable.h"

#include <QDir>
#include <QRegularExpression>

namespace {

bool RunsAsFormula(const QString& value) {
    if (value.isEmpty()) {
        return false;
    }
    const QChar first = value.front();
    // These four count as a formula whatever follows them; only a sign is judged by the rest of
    // the text.
    if (first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t') ||
        first == QLatin1Char('\r')) {
        return true;
    }
    if (first != QLatin1Char('+') && first != QLatin1Char('-')) {
        return false;
    }
    // "+7 (000) 000-00-00" or "-5" names no function and no cell: left as typed.
    static const QRegularExpression numberLike(QStringLiteral("^[-+0-9 ().]*$"));
    return !numberLike.match(value).hasMatch();
}

}  // namespace

// The apostrophe goes in before quoting, so that it ends up inside the quotes: =A1;"x" is written
// as "'=A1;""x""".
QString CsvField(const QString& value) {
    QString text = RunsAsFormula(value) ? QLatin1Char('\'') + value : value;
    // "," too: Calc's import dialog may have it ticked as a separator beside ";".
    const bool quoted = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char(',')) ||
                        text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
                        text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) ||
                        text.endsWith(QLatin1Char(' '));
    if (!quoted) {
        return text;
    }
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

CsvTable::CsvTable(const QString& path) : m_file(path) {}

bool CsvTable::Open(const QStringList& header) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        return false;
    }
    m_file.write("\xEF\xBB\xBF");
    AddRow(header);
    return true;
}

void CsvTable::AddRow(const QStringList& fields) {
    QStringList written;
    written.reserve(fields.size());
    for (const QString& field : fields) {
        written << CsvField(field);
    }
    // The result is not looked at here: QSaveFile remembers a failed write and makes commit()
    // fail.
    m_file.write((written.join(QLatin1Char(';')) + QLatin1String("\r\n")).toUtf8());
}

bool CsvTable::Commit() {
    return m_file.commit();
}

// Describes the latest failure of the file, so ask for it right after Open or Commit returns
// false.
QString CsvTable::error() const {
    return QStringLiteral("Не удается записать таблицу «%1»: %2")
        .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
}
