/*
 * Runs data-driven Qt tests over four text functions used when a passport is saved: the list of
 * missing fields, the message built around it, the file name proposed from a title, and the suffix
 * put on a chosen path. Each slot ending in _data fills a table, and Qt then runs the slot of the
 * same name once per row, where QFETCH picks the values by column name. Results are compared as
 * whole strings, so the order of lines, the dashes and the final line breaks are part of what is
 * checked.
 */
#include <QTest>

#include "SaveChecks.h"

namespace {

// Every record gets the same identifier, so the author and the teacher in Complete() share one;
// the "complete" row expects no complaint about that.
ParticipantRecord Person(const char* surname, const char* name, const char* patronymic) {
    return {"111-111-111", surname, name, patronymic};
}

// Baseline with nothing missing. Rows take a fresh copy and spoil a part of it, so the expected
// text holds just the lines that part causes.
RequiredInput Complete() {
    return {QStringLiteral("Работа"),
            QStringLiteral("Описание"),
            8,
            {Person("Иванов", "Иван", "Иванович")},
            {Person("Петров", "Пётр", "Петрович")}};
}

}  // namespace

class SaveChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingFields_data();
    void missingFields();
    void incompleteInputMessage();
    void proposedName_data();
    void proposedName();
    void passportSuffix_data();
    void passportSuffix();
};

void SaveChecksTest::missingFields_data() {
    QTest::addColumn<RequiredInput>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing filled in")
        << RequiredInput{}
        << QStringLiteral(
               " - Название работы\n - Описание работы\n - Не задан ни один "
               "раздел\n - Не указан ни один автор\n - Не указан ни один "
               "руководитель\n");
    QTest::newRow("complete") << Complete() << QString();

    RequiredInput input = Complete();
    input.title = QStringLiteral(" \t  ");
    input.description = QStringLiteral("\n\n ");
    QTest::newRow("blank title and description")
        << input << QStringLiteral(" - Название работы\n - Описание работы\n");

    // The document drops what XML cannot carry; a title of nothing else would be written empty.
    input = Complete();
    // Dropping U+FFFE leaves two spaces, which are still blank, so the check has to ignore blanks
    // and dropped characters together.
    input.title = QStringLiteral(" ") + QChar(0xFFFE) + QStringLiteral(" ");
    // A surrogate without its partner is no XML character either. The first QChar is wrapped in
    // QString so that + joins text.
    input.description = QString(QChar(0xFFFF)) + QChar(0xD800);
    QTest::newRow("title and description of characters XML cannot carry")
        << input << QStringLiteral(" - Название работы\n - Описание работы\n");

    input = Complete();
    // Zero stands for "no section chosen".
    input.firstSubjectId = 0;
    QTest::newRow("no section") << input << QStringLiteral(" - Не задан ни один раздел\n");

    input = Complete();
    // Only the patronymic line is expected although the second author has no surname: the first
    // incomplete author decides what is reported. A check going through all surnames first would
    // give a different line here.
    input.authors = {Person("Иванов", "Иван", ""), Person("", "Анна", "")};
    QTest::newRow("first author lacks patronymic, second surname")
        << input << QStringLiteral(" - Отчества у всех авторов\n");

    input = Complete();
    input.authors = {Person("Иванов", "Иван", "Иванович"), Person("Орлова", "  ", "Петровна")};
    QTest::newRow("blank name of the second author")
        << input << QStringLiteral(" - Имена у всех авторов\n");

    input = Complete();
    // Within one record the surname comes before the name and the patronymic, and one gap is
    // enough; the other two empty parts add no lines.
    input.teachers = {Person("", "", "")};
    QTest::newRow("teacher without any name")
        << input << QStringLiteral(" - Фамилии у всех руководителей\n");

    input = Complete();
    // Authors and teachers are judged separately, so a gap among the authors does not hide one
    // among the teachers.
    input.authors = {Person("Иванов", "Иван", "\t")};
    input.teachers = {Person("Петров", "", "Петрович")};
    QTest::newRow("one line per group")
        << input << QStringLiteral(" - Отчества у всех авторов\n - Имена у всех руководителей\n");

    input = Complete();
    input.teachers = {};
    QTest::newRow("no teacher") << input << QStringLiteral(" - Не указан ни один руководитель\n");

    // Windows-1251 letters are bytes above 127; they must never count as blanks.
    input = Complete();
    // Where char is signed, 0xFF becomes -1, the usual value of EOF, and the other letters are
    // negative too, so passing them unconverted to isspace would be wrong. The last name ends in a
    // blank but still counts as filled in.
    input.authors = {{"111-111-111", "\xC0", "\xFF", "\xE0\x20"}};
    QTest::newRow("one-letter Windows-1251 names") << input << QString();
}

void SaveChecksTest::missingFields() {
    QFETCH(RequiredInput, input);
    QFETCH(QString, expected);
    QCOMPARE(CollectMissingFields(input), expected);
}

void SaveChecksTest::incompleteInputMessage() {
    // The list brings its own final line break; the message adds one more, which makes the empty
    // line before the last sentence.
    QCOMPARE(
        IncompleteInputMessage(QStringLiteral(" - Название работы\n")),
        QStringLiteral("Для записи электронного паспорта в файл необходимо заполнить "
                       "следующие поля:\n\n - Название работы\n\nПаспорт работы не сохранен."));
}

void SaveChecksTest::proposedName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks at both ends")
        << QStringLiteral(" \t Работа  ") << QStringLiteral("Работа");
    // A double quote turns into two apostrophes, so the result can be longer than the title.
    // Blanks inside the name stay.
    QTest::newRow("quote, colon, slash")
        << QStringLiteral("  \"Мир\": 2/3 ") << QStringLiteral("''Мир''- 2-3");
    QTest::newRow("every other replacement")
        << QStringLiteral("a\\b?c|d*e<f>g") << QStringLiteral("a-b-c-d-e-f-g");
    QTest::newRow("apostrophes and dots stay")
        << QStringLiteral("Версия 2.0 'бета'") << QStringLiteral("Версия 2.0 'бета'");
    QTest::newRow("code page punctuation stays")
        << QStringLiteral("«Ёлка» — №1") << QStringLiteral("«Ёлка» — №1");
    // A close counterpart found by the code page may itself be a character to replace.
    QTest::newRow("close counterparts")
        << QStringLiteral("Café：résumé ‟x‟") << QStringLiteral("Cafe-resume ''x''");
    // Each character without a counterpart gives its own hyphen; neighbours are not merged, so two
    // ideographs become "--".
    QTest::newRow("no counterpart") << QStringLiteral("中文 и ☃") << QStringLiteral("-- и -");
}

void SaveChecksTest::proposedName() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // Counterparts must be found before forbidden characters are replaced: the full-width colon in
    // "Café：résumé" first becomes ":" and only then "-". In the other order the colon would remain
    // in the name.
    QCOMPARE(ProposeFileName(title), expected);
}

void SaveChecksTest::passportSuffix_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("has it") << QStringLiteral("/d/Работа.ewz.xml")
                            << QStringLiteral("/d/Работа.ewz.xml");
    QTest::newRow("other case") << QStringLiteral("/d/a.EWZ.XML") << QStringLiteral("/d/a.EWZ.XML");
    // The ".0" is part of the name, not an extension to be cut off or replaced.
    QTest::newRow("a dot in the name")
        << QStringLiteral("/d/Версия 2.0") << QStringLiteral("/d/Версия 2.0.ewz.xml");
    // What a system's dialog appends of the filter's suffix gives way to the whole suffix.
    QTest::newRow("dialog's xml") << QStringLiteral("/d/a.xml") << QStringLiteral("/d/a.ewz.xml");
    QTest::newRow("dialog's xml, other case")
        << QStringLiteral("/d/Работа.XML") << QStringLiteral("/d/Работа.ewz.xml");
    QTest::newRow("dialog's xml after a dot")
        << QStringLiteral("/d/Версия 2.0.xml") << QStringLiteral("/d/Версия 2.0.ewz.xml");
    QTest::newRow("dialog's ewz") << QStringLiteral("/d/a.ewz") << QStringLiteral("/d/a.ewz.xml");
    // A name typed with the suffix in capitals is kept as typed, whatever the dialog added to it.
    QTest::newRow("capitals, the dialog's whole suffix")
        << QStringLiteral("/d/Тест4.EWZ.XML.ewz.xml") << QStringLiteral("/d/Тест4.EWZ.XML");
    // Taking off the final ".xml" leaves a path that already ends in the suffix in capitals, so
    // nothing is added. The row above shows that finding the suffix at the end is not enough to
    // stop: what precedes it must be looked at too.
    QTest::newRow("capitals, the dialog's xml")
        << QStringLiteral("/d/Тест4.EWZ.XML.xml") << QStringLiteral("/d/Тест4.EWZ.XML");
    QTest::newRow("mixed case, the dialog's whole suffix")
        << QStringLiteral("/d/Тест4.Ewz.Xml.ewz.xml") << QStringLiteral("/d/Тест4.Ewz.Xml");
    // Cutting ".xml" here would leave an empty file name, so the part is kept as the name and the
    // whole suffix follows it.
    QTest::newRow("nothing but the part")
        << QStringLiteral("/d/.xml") << QStringLiteral("/d/.xml.ewz.xml");
}

void SaveChecksTest::passportSuffix() {
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(WithPassportSuffix(chosen), expected);
}

QTEST_GUILESS_MAIN(SaveChecksTest)
#include "save_checks_test.moc"
