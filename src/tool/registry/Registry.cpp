/*
 * Loads a table of people into a hash from identifier to names, refusing the whole table at the
 * first error. Read takes the bytes through a size limit, hashes and decodes them, finds the
 * columns in the header record, then checks and stores one record at a time. The helpers throw
 * UsageError without naming the table, and Read catches it to add the name. Find expects the same
 * stored form that Read used as the key.
 */
#include "Registry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

#include "FileNames.h"
#include "ParticipantId.h"
#include "RegistryText.h"
#include "SafeFiles.h"
#include "ToolCommands.h"

namespace {

// Read picks fields by their position here: 0 is the identifier, and 1 to 3 fill Names in the
// order of its members, so the two must change together.
constexpr std::array<const char*, 4> kColumns{"participant_id", "surname", "name", "patronymic"};

// True for a line of bare separators such as ";;;" and for an empty line, which arrives as one
// empty field.
bool IsBlank(const RegistryRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const QString& field) { return field.trimmed().isEmpty(); });
}

QByteArray ReadRegistryBytes(const QString& path) {
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        throw UsageError{QStringLiteral("не удается прочитать файл: %1").arg(opened.reason)};
    }
    QFile& file = *opened.file;
    if (file.size() > kMaxRegistryBytes) {
        throw UsageError{
            QStringLiteral("файл занимает %1 байт, а реестр читается не больше %2 "
                           "байт; это не таблица участников?")
                .arg(QString::number(file.size()), QString::number(kMaxRegistryBytes))};
    }
    // One byte more than the limit is requested, so a file that grew after the size test gives
    // 33554433 bytes and is refused rather than silently cut short.
    QByteArray bytes = file.read(kMaxRegistryBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw UsageError{QStringLiteral("не удается прочитать файл (%1)").arg(file.errorString())};
    }
    if (bytes.size() > kMaxRegistryBytes) {
        throw UsageError{QStringLiteral("файл растет, пока его читают")};
    }
    return bytes;
}

// Where each wanted column stands in the header.
std::array<qsizetype, kColumns.size()> ColumnsOf(const std::optional<RegistryRecord>& header) {
    // The header "name;participant_id;patronymic;surname" gives {1, 3, 0, 2}. An empty table has
    // no header record, so its first wanted column is already reported missing.
    std::array<qsizetype, kColumns.size()> columns{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const QLatin1String column(kColumns[i]);
        columns[i] = -1;
        for (qsizetype f = 0; header && f < header->fields.size(); ++f) {
            if (header->fields[f].trimmed().compare(column, Qt::CaseInsensitive) == 0) {
                columns[i] = f;
            }
        }
        if (columns[i] < 0) {
            throw UsageError{QStringLiteral("строка 1: в заголовке нет столбца «%1»").arg(column)};
        }
    }
    return columns;
}

// The stored form of a registry's identifier; throws UsageError naming the line.
QByteArray StoredId(const QString& typedId, int line) {
    const QByteArray digits = NormalizeParticipantId(typedId);
    const bool nineDigits =
        digits.size() == kParticipantIdLength &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const QString shownLine = QString::number(line);
    if (!nineDigits) {
        throw UsageError{QStringLiteral("строка %1: «%2» не идентификатор участника (нужно "
                                        "девять цифр, можно с дефисами)")
                             .arg(shownLine, typedId)};
    }
    // Comes after the test for nine digits, so a mistyped field and wrong check digits get
    // different messages.
    const std::optional<QByteArray> stored = CheckParticipantId(digits);
    if (!stored) {
        throw UsageError{QStringLiteral("строка %1: у идентификатора «%2» неверные контрольные "
                                        "цифры (ewz id --check проверяет их)")
                             .arg(shownLine, typedId)};
    }
    return *stored;
}

}  // namespace

Registry Registry::Read(const QString& path) {
    Registry registry;
    try {
        const QByteArray bytes = ReadRegistryBytes(path);
        // The hash covers the bytes as stored, any byte-order mark included, so the same table
        // saved in another encoding has another sum.
        registry.m_sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        const QString text = DecodeRegistryText(bytes);
        RegistryRecords records(text);
        const std::optional<RegistryRecord> header = records.Next();
        const auto columns = ColumnsOf(header);
        QHash<QByteArray, int> lines;  // the line of each identifier
        while (const std::optional<RegistryRecord> record = records.Next()) {
            // Comes before the field count, which would refuse an empty line as having one field
            // instead of at least four.
            if (IsBlank(*record)) {
                continue;
            }
            const QString shownLine = QString::number(record->line);
            // Each index in columns is below the header's field count, so this test keeps field()
            // inside the record. Extra fields at the end are let through.
            if (record->fields.size() < header->fields.size()) {
                throw UsageError{QStringLiteral("строка %1: полей %2, а в заголовке %3")
                                     .arg(shownLine, QString::number(record->fields.size()),
                                          QString::number(header->fields.size()))};
            }
            const auto field = [&](std::size_t column) {
                return record->fields[columns[column]].trimmed();
            };
            const QByteArray stored = StoredId(field(0), record->line);
            // The key is the stored form, so an identifier typed once with hyphens and once
            // without is still found to be a duplicate.
            const auto earlier = lines.constFind(stored);
            if (earlier != lines.constEnd()) {
                throw UsageError{
                    QStringLiteral("строки %1 и %2: идентификатор %3 записан дважды")
                        .arg(QString::number(*earlier), shownLine, QString::fromLatin1(stored))};
            }
            lines.insert(stored, record->line);
            registry.m_people.insert(stored, Names{field(1), field(2), field(3)});
        }
    } catch (const UsageError& error) {
        // The table is wrong, not the command line: the usage would bury the line that says why.
        throw UsageError{QStringLiteral("реестр «%1»: %2").arg(ShownFileName(path), error.message),
                         false};
    }
    return registry;
}

const Registry::Names* Registry::Find(const QByteArray& storedId) const {
    // The pointer leads into m_people, so it must not be used after this registry is gone.
    const auto found = m_people.constFind(storedId);
    return found == m_people.constEnd() ? nullptr : &found.value();
}
