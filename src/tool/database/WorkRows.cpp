/*
 * Builds the INSERT statements for a passport and the rows of values that fill their placeholders.
 * The two halves are tied by position alone: a row's values must stand in the order of the
 * statement's column list, and the number passed to ValueGroups must equal the length of both.
 * BuildWorkRows needs no database, so its result can be made on one thread and bound later on
 * another. A change of column therefore has to be made in the list, the count and the row function
 * together.
 */
#include "WorkRows.h"

#include <QStringList>

#include "CodePages.h"
#include "ImportItem.h"

QString RegistryText(const QByteArray& registrySha256) {
    return registrySha256.isEmpty() ? QStringLiteral("") : QString::fromLatin1(registrySha256);
}

namespace {

// " VALUES (?, ...), (?, ...)": a group of placeholders for each of so many rows.
QString ValueGroups(int rows, int columns) {
    // For 2 rows of 3 columns the result is " VALUES (?, ?, ?), (?, ?, ?)". No rows would leave
    // VALUES with nothing after it, which is not valid SQL, so callers must ask for at least one.
    QStringList marks(columns, QStringLiteral("?"));
    const QString group = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral(" VALUES ") + QStringList(rows, group).join(QStringLiteral(", "));
}

// Keeps "not given" (NULL) apart from "given but empty" (an empty text).
SqlValue TextOrNull(bool present, const QString& text) {
    return present ? SqlValue::Text(text) : SqlValue::Null(SqlValue::Type::Text);
}

SqlRow WorkRow(const ImportItem& item, const PassportDocumentInput& input,
               const QByteArray& pictureJpeg) {
    const bool picture = input.picturePresent;
    // An index of -1, or one past the last teacher, stores NULL as the invoice participant. The
    // inner condition further down is needed as well: arguments are evaluated before TextOrNull is
    // called, so without it teachers would be read out of range.
    const bool leaderKnown =
        input.leaderIndex >= 0 && std::size_t(input.leaderIndex) < input.teachers.size();
    // Sizes follow picturePresent, while the picture itself follows whether pictureJpeg has bytes,
    // so a row can hold a width and height with a NULL picture.
    const auto number = [picture](int value) {
        return picture ? SqlValue::Integer(value) : SqlValue::Null(SqlValue::Type::Integer);
    };
    return {
        SqlValue::Text(item.workKey),
        SqlValue::Text(item.file),
        SqlValue::Text(item.filePath),
        SqlValue::Text(input.title),
        SqlValue::Text(input.description),
        SqlValue::Text(input.techRequest),
        SqlValue::Text(input.manual),
        SqlValue::Text(input.postIndex),
        SqlValue::Text(input.postAddress),
        SqlValue::Text(input.phone),
        SqlValue::Text(input.email),
        SqlValue::Boolean(picture),
        pictureJpeg.isEmpty() ? SqlValue::Null(SqlValue::Type::Blob) : SqlValue::Blob(pictureJpeg),
        number(input.pictureWidth),
        number(input.pictureHeight),
        TextOrNull(picture, input.pictureCaption),
        SqlValue::Text(input.notes),
        TextOrNull(leaderKnown, leaderKnown ? QString::fromLatin1(
                                                  input.teachers[std::size_t(input.leaderIndex)].id)
                                            : QString()),
        SqlValue::Integer(input.schoolYearId),
        SqlValue::Integer(input.storedUnixTime),
        SqlValue::Integer(item.modifiedMs),
        SqlValue::Text(QString::fromLatin1(item.sourceSha256)),
        SqlValue::Text(RegistryText(item.registrySha256)),
    };
}

SqlRow SectionRow(const ImportItem& item, const LanguageChoice& languages, int position,
                  int sectionId) {
    const auto& titles = SubjectTitleTable();
    // The language columns have a meaning for this one section; in the rows of other sections they
    // are NULL rather than false. An id outside the title table is stored with an empty title
    // instead of being dropped.
    const bool linguistics = sectionId == kLinguisticsSubjectId;
    const auto choice = [linguistics](bool chosen) {
        return linguistics ? SqlValue::Boolean(chosen) : SqlValue::Null(SqlValue::Type::Boolean);
    };
    return {
        SqlValue::Text(item.workKey),
        SqlValue::Integer(position),
        SqlValue::Integer(sectionId),
        SqlValue::Text(sectionId > 0 && sectionId < int(titles.size())
                           ? titles[std::size_t(sectionId)]
                           : QString()),
        choice(languages.russian),
        choice(languages.english),
        choice(languages.german),
        TextOrNull(linguistics && languages.other, languages.otherTitle),
    };
}

// A person: role "author" or "teacher", position within the role from 1.
SqlRow PersonRow(const ImportItem& item, const ParticipantRecord& person, bool teacher,
                 int position, bool invoice) {
    // The names arrive as Windows-1251 bytes and are decoded here, so the row holds Unicode text
    // like the other columns.
    return {
        SqlValue::Text(item.workKey),
        SqlValue::Text(teacher ? QStringLiteral("teacher") : QStringLiteral("author")),
        SqlValue::Integer(position),
        SqlValue::Text(QString::fromLatin1(person.id)),
        SqlValue::Text(FromWindows1251(person.surname)),
        SqlValue::Text(FromWindows1251(person.name)),
        SqlValue::Text(FromWindows1251(person.patronymic)),
        SqlValue::Boolean(invoice),
    };
}

}  // namespace

QString InsertWorkStatement() {
    return QStringLiteral(
               "INSERT INTO works (work_key, file, file_path, title, description, tech_request, "
               "manual, "
               "post_index, post_address, phone, email, picture_present, picture, picture_width, "
               "picture_height, picture_caption, notes, invoice_participant_id, school_year_id, "
               "stored, "
               "file_modified, source_sha256, registry_sha256)") +
           ValueGroups(1, 23);
}

QString InsertSectionsStatement(int rows) {
    return QStringLiteral(
               "INSERT INTO work_sections (work_key, position, section_id, title, "
               "language_russian, language_english, language_german, language_other)") +
           ValueGroups(rows, 8);
}

QString InsertPeopleStatement(int rows) {
    return QStringLiteral(
               "INSERT INTO people (work_key, role, position, participant_id, surname, name, "
               "patronymic, invoice)") +
           ValueGroups(rows, 8);
}

// With 2 sections and 3 people this gives "WITH step0 AS (INSERT INTO works ...), step1 AS (INSERT
// INTO work_sections ...) INSERT INTO people ...", with 23 + 2 * 8 + 3 * 8 = 63 placeholders.
// PostgreSQL carries out the inserts inside WITH even though nothing refers to them. The text
// depends on both counts, so a prepared statement fits only works with the same numbers of
// sections and people.
QString InsertWholeWorkStatement(int sections, int people) {
    QStringList parts{InsertWorkStatement()};
    if (sections > 0) {
        parts << InsertSectionsStatement(sections);
    }
    if (people > 0) {
        parts << InsertPeopleStatement(people);
    }
    // The last insert has to stand outside WITH as the main statement. For a work alone it is the
    // only part, and no WITH is written.
    const QString last = parts.takeLast();
    QStringList steps;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        steps << QStringLiteral("step%1 AS (%2)").arg(QString::number(i), parts[i]);
    }
    return steps.isEmpty() ? last
                           : QStringLiteral("WITH ") + steps.join(QStringLiteral(", ")) +
                                 QLatin1Char(' ') + last;
}

WorkRows BuildWorkRows(const ImportItem& item, const PassportDocumentInput& input,
                       const QByteArray& pictureJpeg) {
    WorkRows rows;
    rows.work = WorkRow(item, input, pictureJpeg);
    int position = 0;
    for (const int id : input.subjectIds) {
        // An id of 0 is an empty choice and uses up no position: the ids 5, 0, 7 become positions
        // 1 and 2.
        if (id != 0) {
            rows.sections.push_back(SectionRow(item, input.languages, ++position, id));
        }
    }
    for (std::size_t i = 0; i < input.authors.size(); ++i) {
        rows.people.push_back(PersonRow(item, input.authors[i], false, int(i) + 1, false));
    }
    // Positions start again at 1 for the teachers, so a person is told apart by role and position
    // together. With leaderIndex 1 the teacher at position 2 gets the invoice mark, the same one
    // whose id WorkRow stores; an index out of range marks nobody.
    for (std::size_t i = 0; i < input.teachers.size(); ++i) {
        rows.people.push_back(
            PersonRow(item, input.teachers[i], true, int(i) + 1, int(i) == input.leaderIndex));
    }
    return rows;
}
