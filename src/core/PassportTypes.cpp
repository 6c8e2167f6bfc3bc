/*
 * Holds the Russian section titles in one table whose positions are the subject ids, so a title is
 * found by plain indexing.
 */
#include "PassportTypes.h"

const std::array<QString, kSubjectTitleCount>& SubjectTitleTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The empty entries at 0 and 23 hold their places: dropping the second would give id 24
    // the title of 25. A missing entry still compiles and leaves an empty title at the end. Box 28
    // lies outside the table.
    static const std::array<QString, kSubjectTitleCount> titles = {
        QString(),
        QStringLiteral("Астрономия, космонавтика и авиация"),
        QStringLiteral("Биология"),
        QStringLiteral("География"),
        QStringLiteral("История, археология"),
        QStringLiteral("Искусствоведение"),
        QStringLiteral("Лингвистика"),
        QStringLiteral("Литературоведение"),
        QStringLiteral("Математика"),
        QStringLiteral("Религиоведение"),
        QStringLiteral("Экономика, социология и право"),
        QStringLiteral("Физика"),
        QStringLiteral("Химия"),
        QStringLiteral("Здоровье человека"),
        QStringLiteral("Физкультура и спорт"),
        QStringLiteral("Экология"),
        QStringLiteral("Художественное творчество"),
        QStringLiteral("Техническое творчество"),
        QStringLiteral("Информационные технологии"),
        QStringLiteral("Литературное творчество"),
        QStringLiteral("Музыкальное творчество"),
        QStringLiteral("Краеведение"),
        QStringLiteral("В помощь учителю"),
        QString(),
        QStringLiteral("Конкурс «Учебный проект»"),
        QStringLiteral("Русский язык"),
        QStringLiteral("Английский язык"),
        QStringLiteral("Немецкий язык"),
    };
    return titles;
}
