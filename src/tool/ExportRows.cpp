/*
 * Turns a passport's input into the text cells of two tables: one row for the work and one for
 * each of its people. The headers and the row builders are tied by position only, so a column
 * added, moved or removed in one must change in the other as well. Cells are plain text here;
 * quoting is left to CsvField.
 */
#include "ExportRows.h"

#include "CodePages.h"

namespace {

const QString kYes = QStringLiteral("да");
const QString kNo = QStringLiteral("нет");

// The sections by name in slot order; linguistics with its languages in parentheses.
QString SectionNames(const PassportDocumentInput& input) {
    const auto& titles = SubjectTitleTable();
    QStringList sections;
    for (const int id : input.subjectIds) {
        // Tested before the cast, since a negative number would turn into a huge index. A number
        // outside the table is passed over and the other sections still appear.
        if (id <= 0 || id >= int(titles.size())) {
            continue;
        }
        QString section = titles[std::size_t(id)];
        if (id == kLinguisticsSubjectId) {
            const LanguageChoice& languages = input.languages;
            QStringList names;
            // The languages have their titles in the same table as the sections, at 25, 26 and 27.
            // With Russian and German ticked, the section's title is followed by titles 25 and 27
            // in parentheses.
            for (const auto& [ticked, languageId] :
                 {std::pair{languages.russian, 25}, std::pair{languages.english, 26},
                  std::pair{languages.german, 27}}) {
                if (ticked) {
                    names << titles[std::size_t(languageId)];
                }
            }
            if (languages.other) {
                names << languages.otherTitle.trimmed();
            }
            // With no language chosen the title stands alone, without empty parentheses.
            if (!names.isEmpty()) {
                section += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
            }
        }
        sections << section;
    }
    // The separator holds a ";", so CsvField quotes this cell as soon as there are two sections.
    return sections.join(QStringLiteral("; "));
}

}  // namespace

// Twelve columns, in the order in which ExportedWorkRow fills them.
QStringList WorksHeader() {
    return {QStringLiteral("Файл"),          QStringLiteral("Название"),
            QStringLiteral("Разделы"),       QStringLiteral("Авторов"),
            QStringLiteral("Руководителей"), QStringLiteral("ID руководителя для счета"),
            QStringLiteral("Рисунок"),       QStringLiteral("Индекс"),
            QStringLiteral("Адрес"),         QStringLiteral("Телефон"),
            QStringLiteral("E-mail"),        QStringLiteral("Примечание")};
}

// Eight columns, in the order in which ExportedPeopleRows fills them.
QStringList PeopleHeader() {
    return {QStringLiteral("Файл"),     QStringLiteral("Название работы"),
            QStringLiteral("Роль"),     QStringLiteral("ID"),
            QStringLiteral("Фамилия"),  QStringLiteral("Имя"),
            QStringLiteral("Отчество"), QStringLiteral("Счет")};
}

QStringList ExportedWorkRow(const QString& file, const PassportDocumentInput& input) {
    // With two teachers, indexes 0 and 1 point at one of them; -1 or 2 leaves the cell empty. The
    // sign is tested first because the cast would hide it.
    const bool leaderKnown =
        input.leaderIndex >= 0 && std::size_t(input.leaderIndex) < input.teachers.size();
    const QString leaderId =
        leaderKnown ? QString::fromLatin1(input.teachers[std::size_t(input.leaderIndex)].id)
                    : QString();
    return {file,
            input.title,
            SectionNames(input),
            QString::number(input.authors.size()),
            QString::number(input.teachers.size()),
            leaderId,
            input.picturePresent ? kYes : kNo,
            input.postIndex,
            input.postAddress,
            input.phone,
            input.email,
            input.notes};
}

std::vector<QStringList> ExportedPeopleRows(const QString& file,
                                            const PassportDocumentInput& input) {
    std::vector<QStringList> rows;
    const auto addPeople = [&](const std::vector<ParticipantRecord>& group, const QString& role,
                               bool teachers) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            const ParticipantRecord& person = group[i];
            // The index counts teachers only, so the author at the same position must not be
            // marked. An index outside the list marks nobody.
            const bool invoice = teachers && int(i) == input.leaderIndex;
            // The title is repeated in each row, so that a person's row can be read without the
            // works table.
            rows.push_back({file, input.title, role, QString::fromLatin1(person.id),
                            FromWindows1251(person.surname), FromWindows1251(person.name),
                            FromWindows1251(person.patronymic), invoice ? kYes : kNo});
        }
    };
    addPeople(input.authors, QStringLiteral("автор"), false);
    addPeople(input.teachers, QStringLiteral("руководитель"), true);
    return rows;
}
