/*
 * Holds the insert statements for a passport's rows and fills their placeholders. Each Bind
 * function lists its values in the column order of its statement and binds them by index from 0,
 * so a column added to one must be added at the same place in the other. Running the query is left
 * to the caller.
 */
#include "WorkRows.h"

#include <QVariant>

#include "CodePages.h"

QVariant NullText() {
    return QVariant(QMetaType::fromType<QString>());
}

namespace {

// Keeps "not given" apart from "given but empty": an absent text becomes NULL, a present empty one
// stays a text.
QVariant TextOrNull(bool present, const QString& text) {
    return present ? QVariant(text) : NullText();
}

}  // namespace

// imported_at is left out, so the database fills it from its default.
QString InsertWorkStatement() {
    return QStringLiteral(
        "INSERT INTO works (work_key, file, title, description, tech_request, manual, "
        "post_index, post_address, phone, email, picture_present, picture, picture_width, "
        "picture_height, picture_caption, notes, invoice_participant_id, school_year_id, stored, "
        "file_modified, source_sha256) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QString InsertSectionStatement() {
    return QStringLiteral(
        "INSERT INTO work_sections (work_key, position, section_id, title, language_russian, "
        "language_english, language_german, language_other) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
}

QString InsertPersonStatement() {
    return QStringLiteral(
        "INSERT INTO people (work_key, role, position, participant_id, surname, name, patronymic, "
        "invoice) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
}

// item.input must be present; it is dereferenced unchecked. picture_present follows the passport's
// own flag and the picture column the decoded bytes, so a row can say that there is a picture and
// still hold NULL for it.
void BindWork(QSqlQuery& query, const ImportItem& item) {
    const PassportDocumentInput& input = *item.input;
    const bool picture = input.picturePresent;
    // With two teachers, index 1 names the second one, while -1 or 2 names nobody and leaves
    // invoice_participant_id NULL.
    const bool leaderKnown =
        input.leaderIndex >= 0 && std::size_t(input.leaderIndex) < input.teachers.size();
    const QVariant values[] = {
        item.workKey,
        item.file,
        input.title,
        input.description,
        input.techRequest,
        input.manual,
        input.postIndex,
        input.postAddress,
        input.phone,
        input.email,
        picture,
        item.pictureJpeg.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                   : QVariant(item.pictureJpeg),
        picture ? QVariant(input.pictureWidth) : QVariant(QMetaType::fromType<int>()),
        picture ? QVariant(input.pictureHeight) : QVariant(QMetaType::fromType<int>()),
        TextOrNull(picture, input.pictureCaption),
        input.notes,
        TextOrNull(leaderKnown, leaderKnown ? QString::fromLatin1(
                                                  input.teachers[std::size_t(input.leaderIndex)].id)
                                            : QString()),
        input.schoolYearId,
        input.storedUnixTime,
        item.modifiedMs,
        QString::fromLatin1(item.sourceSha256),
    };
    for (int i = 0; i < int(std::size(values)); ++i) {
        query.bindValue(i, values[i]);
    }
}

void BindSection(QSqlQuery& query, const ImportItem& item, int position, int sectionId) {
    const auto& titles = SubjectTitleTable();
    // The language columns mean something for this subject only. For the others they are NULL,
    // which differs from a false that says the language was not chosen.
    const bool linguistics = sectionId == kLinguisticsSubjectId;
    const LanguageChoice& languages = item.input->languages;
    const QVariant noChoice(QMetaType::fromType<bool>());
    // The subject id is checked before it serves as an index into the titles; entry 0 is not
    // looked up.
    const QVariant values[] = {
        item.workKey,
        position,
        sectionId,
        sectionId > 0 && sectionId < int(titles.size()) ? titles[std::size_t(sectionId)]
                                                        : QString(),
        linguistics ? QVariant(languages.russian) : noChoice,
        linguistics ? QVariant(languages.english) : noChoice,
        linguistics ? QVariant(languages.german) : noChoice,
        TextOrNull(linguistics && languages.other, languages.otherTitle),
    };
    for (int i = 0; i < int(std::size(values)); ++i) {
        query.bindValue(i, values[i]);
    }
}

// The person's names are held in Windows-1251 and are converted here, while the id is taken as
// Latin-1. The role texts must be those that the CHECK of the people table allows.
void BindPerson(QSqlQuery& query, const ImportItem& item, const ParticipantRecord& person,
                bool teacher, int position, bool invoice) {
    const QVariant values[] = {
        item.workKey,
        teacher ? QStringLiteral("teacher") : QStringLiteral("author"),
        position,
        QString::fromLatin1(person.id),
        FromWindows1251(person.surname),
        FromWindows1251(person.name),
        FromWindows1251(person.patronymic),
        invoice,
    };
    for (int i = 0; i < int(std::size(values)); ++i) {
        query.bindValue(i, values[i]);
    }
}
