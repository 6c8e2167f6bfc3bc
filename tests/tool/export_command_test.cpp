/*
 * Writes passports into a temporary folder, runs ewz export on them and compares the CSV tables
 * with the expected bytes, including the byte order mark, quoting and line ends. One test covers
 * both tables in full, one takes single titles that need quoting or an apostrophe, and one mixes
 * passports with files that are none. Each run starts in an empty folder made by init, so no table
 * of an earlier run can be mistaken for a new one.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestFiles.h"

class ExportCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void tablesForTheSpreadsheets();
    void fieldsThatNeedCare_data();
    void fieldsThatNeedCare();
    void filesThatAreNoPassportsAreLeftOut();

private:
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    // Held by pointer so that init can replace it; replacing it deletes the earlier folder with
    // its files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of a CSV file.
const QByteArray kBom = "\xEF\xBB\xBF";

// Needed in the data rows: Qt Test turns a plain string literal into a QString, which would not
// fit a column declared as QByteArray.
QByteArray Utf8(const char* text) {
    return QByteArray(text);
}

// A table whose only slashes are in its file names, as ewz writes it on this system.
QByteArray TableWithPaths(const char* text) {
    return Shown(QString::fromUtf8(text)).toUtf8();
}

}  // namespace

// Qt Test calls this before each test function and also before each data row, so every title below
// gets its own folder.
void ExportCommandTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void ExportCommandTest::tablesForTheSpreadsheets() {
    PassportDocumentInput input = PlainPassport();
    // Three ids are set and three sections come out; the zeros are unused places and leave nothing
    // in the table.
    input.subjectIds = {6, 19, 22, 0, 0};
    // Comes out as "Русский язык, Немецкий язык, эсперанто" in brackets after the section: the
    // false flag leaves no trace, and the spaces around the typed name are cut.
    input.languages = {true, false, true, true, QStringLiteral(" эсперанто ")};
    input.teachers.push_back(Person("555-000-105", QStringLiteral("Сидорова"),
                                    QStringLiteral("Мария"), QStringLiteral("Ильинична")));
    // Counts from 0, so it picks the teacher added just above. That is why 555-000-105 stands in
    // the works table and Сидорова alone has "да" for this passport in the people table.
    input.leaderIndex = 1;
    // Holds everything that forces quoting: a line break, a semicolon and straight quotes, which
    // are doubled. The angle quotes stay as they are, and the break inside the field stays a bare
    // LF while rows end in CR LF.
    input.notes = QStringLiteral("Первая строка\nвторая; с «кавычками» и \"прямыми\"");
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), input);
    PassportDocumentInput plain = PlainPassport();
    plain.picturePresent = false;
    plain.title = QStringLiteral("Без картинки");
    WriteFixture(Path(QStringLiteral("in/b.ewz.xml")), plain);

    const EwzRun run = RunEwz(
        {QStringLiteral("export"), QStringLiteral("in"), QStringLiteral("--works"),
         QStringLiteral("works.csv"), QStringLiteral("--people"), QStringLiteral("people.csv")},
        m_folder->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QByteArray works = ReadAll(Path(QStringLiteral("works.csv")));
    // The address is quoted for its commas, though the separator is a semicolon. The telephone
    // keeps its leading plus without an apostrophe, unlike the "+cmd" title tested below.
    QCOMPARE(
        works,
        kBom + TableWithPaths(
                   "Файл;Название;Разделы;Авторов;Руководителей;ID руководителя для счета;"
                   "Рисунок;Индекс;Адрес;Телефон;E-mail;Примечание\r\n"
                   "in/a.ewz.xml;Модель солнечной системы;\"Лингвистика (Русский язык, "
                   "Немецкий язык, эсперанто); Литературное творчество; В помощь учителю\";1;2;"
                   "555-000-105;да;123456;\"г. Образцовск, ул. Примерная, д. 1\";"
                   "+7 (000) 000-00-00;school@example.ru;"
                   "\"Первая строка\nвторая; с «кавычками» и \"\"прямыми\"\"\"\r\n"
                   "in/b.ewz.xml;Без картинки;Биология;1;1;765-432-193;нет;123456;"
                   "\"г. Образцовск, ул. Примерная, д. 1\";+7 (000) 000-00-00;school@example.ru;"
                   "Примечание\r\n"));
    const QByteArray people = ReadAll(Path(QStringLiteral("people.csv")));
    // One row for each person in each passport, authors before teachers: three rows for a.ewz.xml
    // and two for b.ewz.xml.
    QCOMPARE(people,
             kBom + TableWithPaths("Файл;Название работы;Роль;ID;Фамилия;Имя;Отчество;Счет\r\n"
                                   "in/a.ewz.xml;Модель солнечной системы;автор;123-456-798;"
                                   "Иванова;Анна;Петровна;нет\r\n"
                                   "in/a.ewz.xml;Модель солнечной системы;руководитель;765-432-193;"
                                   "Петров;Сергей;Иванович;нет\r\n"
                                   "in/a.ewz.xml;Модель солнечной системы;руководитель;555-000-105;"
                                   "Сидорова;Мария;Ильинична;да\r\n"
                                   "in/b.ewz.xml;Без картинки;автор;123-456-798;Иванова;Анна;"
                                   "Петровна;нет\r\n"
                                   "in/b.ewz.xml;Без картинки;руководитель;765-432-193;Петров;"
                                   "Сергей;Иванович;да\r\n"));
}

void ExportCommandTest::fieldsThatNeedCare_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("field");
    // A spreadsheet would evaluate a cell that starts like this, so an apostrophe goes in front.
    // The field also holds quotes and a semicolon, so the quotes are doubled and the whole,
    // apostrophe included, is wrapped in quotes.
    QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\";\"y\")")
                             << Utf8("\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"");
    QTest::newRow("at sign") << QStringLiteral("@SUM(A1)") << Utf8("'@SUM(A1)");
    QTest::newRow("plus with a command")
        << QStringLiteral("+cmd|' /C calc'!A0") << Utf8("'+cmd|' /C calc'!A0");
    // An apostrophe here would turn a plain number into text.
    QTest::newRow("minus and a number stay") << QStringLiteral("-5") << Utf8("-5");
    QTest::newRow("semicolon") << QStringLiteral("Свет; тень") << Utf8("\"Свет; тень\"");
}

void ExportCommandTest::fieldsThatNeedCare() {
    QFETCH(QString, title);
    QFETCH(QByteArray, field);
    PassportDocumentInput input = PlainPassport();
    input.title = title;
    WriteFixture(Path(QStringLiteral("a.ewz.xml")), input);
    const EwzRun run = RunEwz({QStringLiteral("export"), QStringLiteral("a.ewz.xml"),
                               QStringLiteral("--works"), QStringLiteral("works.csv")},
                              m_folder->path());
    QCOMPARE(run.exitCode, 0);
    // Splitting at LF is enough because no title in the rows has a line break: rows[0] is the
    // header and rows[1] the passport.
    const QList<QByteArray> rows = ReadAll(Path(QStringLiteral("works.csv"))).split('\n');
    QVERIFY(rows.size() >= 2);
    // The closing semicolon fixes the end of the field: "-5;" would not match a title written as
    // "-50".
    QVERIFY2(rows[1].startsWith("a.ewz.xml;" + field + ";"), rows[1].constData());
}

void ExportCommandTest::filesThatAreNoPassportsAreLeftOut() {
    WriteFixture(Path(QStringLiteral("good.ewz.xml")), PlainPassport());
    WriteAll(Path(QStringLiteral("other.ewz.xml")), "<html/>");
    // Cut off in the middle of a tag, so it is not XML at all, while the file above is well-formed
    // but has another root. The two get different codes.
    WriteAll(Path(QStringLiteral("broken.ewz.xml")), "<velmora><work");
    // A passport with other problems is still a passport: it is exported.
    PassportDocumentInput wrongId = PlainPassport();
    wrongId.title = QStringLiteral("С ошибкой");
    wrongId.authors[0].id = "123-456-789";
    WriteFixture(Path(QStringLiteral("wrong-id.ewz.xml")), wrongId);
    const EwzRun run = RunEwz({QStringLiteral("export"), QStringLiteral("."),
                               QStringLiteral("--works"), QStringLiteral("works.csv")},
                              m_folder->path());
    // Code 1 says that some files were left out; the table is still written with the others.
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    // The wrong ID is not mentioned either: export reports what it leaves out, not the problems of
    // what it exports.
    QVERIFY2(err.contains(Shown(QStringLiteral("./broken.ewz.xml: не выгружен:"))) &&
                 err.contains(QStringLiteral("[not-xml]")) &&
                 err.contains(Shown(QStringLiteral("./other.ewz.xml: не выгружен:"))) &&
                 err.contains(QStringLiteral("[not-passport]")) &&
                 !err.contains(QStringLiteral("good")) && !err.contains(QStringLiteral("wrong")),
             qPrintable(err));
    const QList<QByteArray> rows = ReadAll(Path(QStringLiteral("works.csv"))).split('\n');
    QCOMPARE(rows.size(), 4);  // header, two passports, the empty rest after the last CR LF
    QVERIFY(rows[1].startsWith(Shown(QStringLiteral("./good.ewz.xml;")).toUtf8()));
    QVERIFY(rows[2].startsWith(Shown(QStringLiteral("./wrong-id.ewz.xml;")).toUtf8()));
}

QTEST_GUILESS_MAIN(ExportCommandTest)
#include "export_command_test.moc"
