/*
 * Runs the ewz tool on passports and registry tables and compares what it reports with the list or
 * message expected. The table-driven tests get their rows from the matching _data method: a row's
 * registry bytes go into registry.csv, its passport into a.ewz.xml, and the tool is started on
 * both by their short names. Codes reduces a check run to a list of problem codes, which makes a
 * whole run comparable in one line. Registries that cannot be read are tested by exit code and
 * error text instead, and the import test looks into the database that the run leaves behind.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "CodePages.h"
#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestDatabases.h"
#include "TestFiles.h"

// The names of a passport against the committee's registry, and letters that only look Cyrillic.
class RegistryCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so the
    // registry.csv of one row cannot reach the next.
    void init();
    void namesAgainstTheRegistry_data();
    void namesAgainstTheRegistry();
    void lookAlikesWithoutARegistry_data();
    void lookAlikesWithoutARegistry();
    void registriesThatCannotBeRead_data();
    void registriesThatCannotBeRead();
    void importRecordsTheRegistryProblems();

private:
    // Needs the folder that init makes; m_folder is null until then.
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    // The codes of the problems that check finds in one passport, in order.
    QStringList Codes(const PassportDocumentInput& input, const QStringList& extra);
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The two identifiers are those that WithNames gives to the author and the teacher, so both people
// are found and their names decide the result. The second surname is written with ё on purpose,
// because the rows below spell it with е in the passport.
const QByteArray kRegistry = QByteArray(
    "participant_id;surname;name;patronymic\r\n"
    "123-456-798;Иванова;Анна;Петровна\r\n"
    "765-432-193;Фёдоров;Сергей;Иванович\r\n");

// The table as Excel saves it as "Unicode text": UTF-16 with its byte-order mark, tabs between.
QByteArray AsUnicodeText(const QByteArray& utf8Table) {
    // Replaces every semicolon, even one inside quotes, so the table passed in must use semicolons
    // as separators alone.
    const QString text = QString::fromUtf8(utf8Table).replace(QLatin1Char(';'), QLatin1Char('\t'));
    // The length is given because UTF-16 text is full of zero bytes ("p" is 70 00), at which a
    // plain C string would end. size() counts 16-bit units, hence the doubling.
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Takes each name as "surname|name|patronymic". Both bars must be there, since three parts are
// read without a check. split keeps blanks, so "  анна " reaches the passport as written, which
// the row about case and blanks relies on.
PassportDocumentInput WithNames(const QString& author, const QString& teacher) {
    PassportDocumentInput input = PlainPassport();
    const QStringList a = author.split(QLatin1Char('|'));
    const QStringList t = teacher.split(QLatin1Char('|'));
    input.authors[0] = Person("123-456-798", a[0], a[1], a[2]);
    input.teachers[0] = Person("765-432-193", t[0], t[1], t[2]);
    return input;
}

}  // namespace

void RegistryCheckTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// The order of the codes is kept, so the expected lists must be in the order in which the tool
// reports. Arguments in extra go after the common ones, which lets a caller add --registry or
// leave it out.
QStringList RegistryCheckTest::Codes(const PassportDocumentInput& input, const QStringList& extra) {
    WriteFixture(Path(QStringLiteral("a.ewz.xml")), input);
    const EwzRun run = RunEwz(QStringList{QStringLiteral("check"), QStringLiteral("a.ewz.xml"),
                                          QStringLiteral("--format"), QStringLiteral("json")} +
                                  extra,
                              m_folder->path());
    // Output that is not JSON gives an empty document and so no codes; it is the exit code below
    // that then tells a crash or a refusal from a passport without problems.
    QStringList codes;
    for (const QJsonValue problem :
         QJsonDocument::fromJson(run.out).object().value(QStringLiteral("problems")).toArray()) {
        codes << problem[QStringLiteral("code")].toString();
    }
    // The tool must exit with 0 when it lists no problems and with 1 when it lists some. Any other
    // pairing adds an entry such as "exit 2: ..." with the error text, so the caller's comparison
    // fails and shows why.
    if (run.exitCode != (codes.isEmpty() ? 0 : 1)) {
        codes << QStringLiteral("exit %1: %2").arg(run.exitCode).arg(QString::fromUtf8(run.err));
    }
    return codes;
}

void RegistryCheckTest::namesAgainstTheRegistry_data() {
    // The values of a row are streamed in the order of these columns, and the test fetches them by
    // the same names and types.
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QStringList>("codes");
    const QString anna = QStringLiteral("Иванова|Анна|Петровна");
    const QString sergey = QStringLiteral("Федоров|Сергей|Иванович");  // е for ё
    QTest::newRow("ё as е, semicolons, UTF-8") << kRegistry << anna << sergey << QStringList();
    // The first field of the second line holds a comma inside quotes, and the school column is one
    // the other tables lack. The identifiers come once without separators and once with blanks,
    // yet must match 123-456-798 and 765-432-193. In the literal, the "s" of "school" ends the
    // escape \xBF; a first column starting with a letter from a to f would be swallowed by it.
    QTest::newRow("byte-order mark, commas, other columns and order, no dashes")
        << QByteArray(
               "\xEF\xBB\xBFschool,Patronymic,surname,participant_id,name\n"
               "\"Школа №1, Образцовск\",Петровна,Иванова,123456798,Анна\n"
               "\"Школа №2\",Иванович,Фёдоров,765 432 193,Сергей\n")
        << anna << sergey << QStringList();
    // The constant is UTF-8, so it is decoded first and then encoded in the other code page.
    QTest::newRow("Windows-1251") << ToWindows1251(QString::fromUtf8(kRegistry)) << anna << sergey
                                  << QStringList();
    QTest::newRow("Excel's Unicode text: UTF-16, tabs")
        << AsUnicodeText(kRegistry) << anna << sergey << QStringList();
    // Works on a copy, because replace changes the array in place and kRegistry is shared by the
    // other rows.
    QTest::newRow("old Mac line ends")
        << QByteArray(kRegistry).replace("\r\n", "\r") << anna << sergey << QStringList();
    // "ФЁ" in Windows-1251 is a valid UTF-8 sequence; the rest of the file is not UTF-8.
    QTest::newRow("Windows-1251 in capitals")
        << ToWindows1251(QString::fromUtf8(kRegistry).replace(QStringLiteral("Фёдоров"),
                                                              QStringLiteral("ФЁДОРОВ")))
        << anna << sergey << QStringList();
    QTest::newRow("case and blanks")
        << kRegistry << QStringLiteral("ИВАНОВА|  анна |Петровна") << sergey << QStringList();
    // One code is expected, not two: the teacher still matches with е for ё.
    QTest::newRow("another name") << kRegistry << QStringLiteral("Иванова|Анастасия|Петровна")
                                  << sergey << QStringList{QStringLiteral("name-mismatch")};
    // Latin "a" and "o": the same name to the eye, two people to a database.
    QTest::newRow("look-alike letters only")
        << kRegistry << QStringLiteral("Ивaнова|Анна|Петровна")
        << QStringLiteral("Федoров|Сергей|Иванович")
        << QStringList{QStringLiteral("mixed-script"), QStringLiteral("mixed-script")};
    // The surname alone would give just mixed-script, as in the row above; the different first
    // name adds name-mismatch after it.
    QTest::newRow("look-alike letters and another name")
        << kRegistry << QStringLiteral("Ивaнова|Мария|Петровна") << sergey
        << QStringList{QStringLiteral("mixed-script"), QStringLiteral("name-mismatch")};
    // The table lacks the teacher's line, so the single code is about the teacher, while the
    // author is still found and matches.
    QTest::newRow("not registered")
        << QByteArray("participant_id;surname;name;patronymic\n123-456-798;Иванова;Анна;Петровна\n")
        << anna << sergey << QStringList{QStringLiteral("not-registered")};
}

void RegistryCheckTest::namesAgainstTheRegistry() {
    QFETCH(QByteArray, registry);
    QFETCH(QString, author);
    QFETCH(QString, teacher);
    QFETCH(QStringList, codes);
    WriteAll(Path(QStringLiteral("registry.csv")), registry);
    QCOMPARE(Codes(WithNames(author, teacher),
                   {QStringLiteral("--registry"), QStringLiteral("registry.csv")}),
             codes);
}

// These rows run without --registry, so the letters have to be judged from the passport alone.
void RegistryCheckTest::lookAlikesWithoutARegistry_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("plain") << QStringLiteral("Модель") << QStringLiteral("Иванова")
                           << QStringList();
    // Scripts may meet in a title as long as they do not meet within one word: "Arduino" is wholly
    // Latin and "Робот" wholly Cyrillic.
    QTest::newRow("Latin words beside Cyrillic ones") << QStringLiteral("Робот на Arduino и iPhone")
                                                      << QStringLiteral("Иванова") << QStringList();
    QTest::newRow("Latin C and p in a Cyrillic word of the title")
        << QStringLiteral("Cолнечная системa") << QStringLiteral("Иванова")
        << QStringList{QStringLiteral("mixed-script")};
    QTest::newRow("capital Latin H in a surname")
        << QStringLiteral("Модель") << QStringLiteral("Hиколаева")
        << QStringList{QStringLiteral("mixed-script")};
}

void RegistryCheckTest::lookAlikesWithoutARegistry() {
    QFETCH(QString, title);
    QFETCH(QString, surname);
    QFETCH(QStringList, codes);
    PassportDocumentInput input = PlainPassport();
    input.title = title;
    // This field holds Windows-1251 bytes, while the title above is a QString. Latin letters have
    // their ASCII codes in that code page, so a Latin H among Cyrillic letters survives the
    // conversion.
    input.authors[0].surname = ToWindows1251(surname);
    QCOMPARE(Codes(input, {}), codes);
}

// The messages are fragments, looked for anywhere in the error line, so they can leave out the
// beginning that all of these errors share.
void RegistryCheckTest::registriesThatCannotBeRead_data() {
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("message");
    const QByteArray header("participant_id;surname;name;patronymic\n");
    QTest::newRow("a column missing") << QByteArray("participant_id;surname;name\n1;2;3\n")
                                      << QStringLiteral(
                                             "строка 1: в заголовке нет столбца "
                                             "«patronymic»");
    QTest::newRow("not an identifier")
        << header + "123-456-798;А;Б;В\n12-34;А;Б;В\n"
        << QStringLiteral("строка 3: «12-34» не идентификатор участника");
    QTest::newRow("a quote never closed") << header + "\n\n123-456-798;\"А;Б;В\n"
                                          << QStringLiteral("строка 4: кавычка не закрыта");
    // Differs in the last digit alone from 123-456-798, which the other rows use as a valid
    // identifier.
    QTest::newRow("wrong check digits")
        << header + "123-456-799;А;Б;В\n"
        << QStringLiteral("строка 2: у идентификатора «123-456-799» неверные контрольные цифры");
    // The repeated identifier is written without dashes the second time, so duplicates have to be
    // found by digits and not by spelling. The message names both lines, 2 and 4.
    QTest::newRow("one identifier on two lines")
        << header + "123-456-798;А;Б;В\n765-432-193;Г;Д;Е\n123456798;Ж;З;И\n"
        << QStringLiteral("строки 2 и 4: идентификатор 123-456-798 записан дважды");
    QTest::newRow("a short line") << header + "123-456-798;А;Б\n"
                                  << QStringLiteral("строка 2: полей 3, а в заголовке 4");
    // The byte 0xFF cannot occur in UTF-8 but is a letter in Windows-1251. The rest of the file is
    // proper UTF-8, so the stray byte must be reported rather than the whole table read in the
    // other code page.
    QTest::newRow("UTF-8 with a stray byte")
        << header + "123-456-798;Иванова;Анна;Петровна\n765-432-193;Фёдоров\xFF;Сергей;Иванович\n"
        << QStringLiteral("строка 3: байт 0xFF не из UTF-8");
    QTest::newRow("an .xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00[Content_Types].xml")
                              << QStringLiteral("книга Excel (.xlsx)");
    QTest::newRow("an .xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0")
                             << QStringLiteral("книга Excel 97–2003 (.xls)");
    // fromHex keeps the zero bytes, at which an array built from a plain string literal would end.
    QTest::newRow("not text") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")
                              << QStringLiteral("файл не текстовый, а не таблица CSV");
    // 33 MiB of semicolons without a line end. The refusal has to be about the size, not about the
    // missing columns.
    QTest::newRow("a hostile one-line file")
        << QByteArray(33 * 1024 * 1024, ';') << QStringLiteral("а реестр читается не больше");
    // 5000 semicolons after the first name make 5001 fields, far above the 1000 named in the
    // message.
    QTest::newRow("a header of endless fields")
        << QByteArray("participant_id") + QByteArray(5000, ';')
        << QStringLiteral("строка 1: больше 1000 полей");
}

void RegistryCheckTest::registriesThatCannotBeRead() {
    QFETCH(QByteArray, registry);
    QFETCH(QString, message);
    WriteAll(Path(QStringLiteral("registry.csv")), registry);
    WriteFixture(Path(QStringLiteral("a.ewz.xml")), PlainPassport());
    const QStringList common{QStringLiteral("a.ewz.xml"), QStringLiteral("--registry"),
                             QStringLiteral("registry.csv")};
    // Both commands read the registry, and both must refuse it in the same words.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("check")} + common,
          QStringList{QStringLiteral("import")} + common +
              QStringList{QStringLiteral("--db"), QStringLiteral("base.sqlite")}}) {
        const EwzRun run = RunEwz(arguments, m_folder->path());
        // Exit code 2 says the run could not be done; 1 is for problems found in a passport, as
        // Codes expects.
        QCOMPARE(run.exitCode, 2);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith(QStringLiteral("ewz: реестр «registry.csv»: ")),
                 run.err.constData());
        QVERIFY2(err.contains(message), run.err.constData());
        // One line: the usage text would bury it.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }
}

// Unlike check, import ends with 0 here: a name that differs from the registry is stored as a
// problem and does not make the import fail.
void RegistryCheckTest::importRecordsTheRegistryProblems() {
    WriteAll(Path(QStringLiteral("registry.csv")), kRegistry);
    WriteFixture(Path(QStringLiteral("a.ewz.xml")),
                 WithNames(QStringLiteral("Иванова|Анастасия|Петровна"),
                           QStringLiteral("Федоров|Сергей|Иванович")));
    const EwzRun run = RunEwz({QStringLiteral("import"), QStringLiteral("a.ewz.xml"),
                               QStringLiteral("--db"), QStringLiteral("base.sqlite"),
                               QStringLiteral("--registry"), QStringLiteral("registry.csv")},
                              m_folder->path());
    QCOMPARE(run.exitCode, 0);
    const TestDatabase database{Path(QStringLiteral("base.sqlite")), QStringLiteral("registry")};
    // The connection is registered under the name kept in database, since Rows is given that
    // object and not the handle. It has to be open before the query.
    QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database.connection);
    handle.setDatabaseName(database.target);
    QVERIFY(handle.open());
    // Comparing the whole list also shows that the teacher, with е for ё, left no row. The columns
    // of a row are joined by " | ".
    QCOMPARE(Rows(database, QStringLiteral("SELECT code, message FROM problems")),
             QStringList{QStringLiteral("name-mismatch | ID 123-456-798 записан в паспорте как "
                                        "«Иванова Анастасия Петровна», а в реестре как «Иванова "
                                        "Анна Петровна»")});
}

// A main function without a GUI application. The moc file is included below because the Q_OBJECT
// class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(RegistryCheckTest)
#include "registry_check_test.moc"
