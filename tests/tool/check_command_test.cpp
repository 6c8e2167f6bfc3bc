/*
 * Runs ewz check on passports written into a temporary folder and compares its exit code, its
 * output and its error stream with what each case expects. Most cases start from the one good
 * passport, change a copy of it through With() and write it as the save command would; others
 * write raw bytes that no save would produce. JsonLines() turns the JSON output into Line records,
 * one for each file, on which the tests then work. The folder is the only state the tests share,
 * and init() renews it before each test and each data row.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "ParticipantId.h"
#include "PassportFixture.h"
#include "TestFiles.h"

class CheckCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void problemCodes_data();
    void problemCodes();
    void acrossPassports();
    void jsonLinesInTheGivenOrder();
    void russianLinesAndSummary();
    void badInputOfEveryKindGoesOn();

private:
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

QString Text(const PassportDocumentInput& input) {
    return BuildPassportXML(input, false);
}

// Returns a changed copy of the good passport, so no case sees the changes of another. The
// std::function fixes the argument type, which lets callers pass lambdas taking auto&.
PassportDocumentInput With(const std::function<void(PassportDocumentInput&)>& change) {
    PassportDocumentInput input = PlainPassport();
    change(input);
    return input;
}

// What check reported for one file. codes and details run in parallel: codes[i] and details[i]
// belong to the same problem.
struct Line {
    QString file;
    QStringList codes;
    QStringList details;
};

// The JSON Lines output, checked for its shape on the way.
std::vector<Line> JsonLines(const QByteArray& out) {
    std::vector<Line> lines;
    // The newline after the last record leaves an empty piece at the end of the split; it is
    // skipped, as any blank line is.
    for (const QByteArray& text : out.split('\n')) {
        if (text.isEmpty()) {
            continue;
        }
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
        // keys() returns the names sorted, so the order in which they were written does not
        // matter, but a missing or an additional member fails. The same holds for the keys of each
        // problem below.
        if (error.error != QJsonParseError::NoError ||
            object.keys() != QStringList({QStringLiteral("file"), QStringLiteral("problems")}) ||
            !object.value(QStringLiteral("file")).isString() ||
            !object.value(QStringLiteral("problems")).isArray()) {
            qWarning("not a passport line: %s", text.constData());
            return {};
        }
        // Starts with empty lists, so a file without problems still gives a record. A malformed
        // line or problem makes the function return no records at all, and the callers then fail
        // on their count or list of files.
        Line line{object.value(QStringLiteral("file")).toString(), {}, {}};
        for (const auto& value : object.value(QStringLiteral("problems")).toArray()) {
            const QJsonObject problem = value.toObject();
            if (problem.keys() != QStringList({QStringLiteral("code"), QStringLiteral("detail")})) {
                qWarning("not a problem: %s", text.constData());
                return {};
            }
            line.codes << problem.value(QStringLiteral("code")).toString();
            line.details << problem.value(QStringLiteral("detail")).toString();
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void CheckCommandTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// A row fills either bytes or text; the two lambdas below leave the other one empty. The detail is
// looked for as a part of the reported one, so an empty detail accepts whatever is reported with
// the code.
void CheckCommandTest::problemCodes_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: the fixture's text, given as "text"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");  // empty: no problem at all
    QTest::addColumn<QString>("detail");

    const QString good = Text(PlainPassport());
    const auto text = [](const char* name, const QString& document, const char* code,
                         const QString& detail) {
        QTest::newRow(name) << QByteArray() << document << QString::fromLatin1(code) << detail;
    };
    const auto bytes = [](const char* name, const QByteArray& file, const char* code,
                          const QString& detail) {
        QTest::newRow(name) << file << QString() << QString::fromLatin1(code) << detail;
    };

    text("good passport", good, "", QString());
    bytes("cut short", good.toUtf8().left(400), "not-xml", QString());
    bytes("Windows-1251 text", ToWindows1251(good), "not-xml", QString());
    // The length 16 is given because the literal has zero bytes in it, and a conversion from a
    // plain C string would stop at the first: 8 bytes of signature, 4 of length, 4 of chunk name.
    bytes("binary file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(500, '\0'),
          "not-xml", QString());
    // Well-formed XML with a foreign root element, so the code is not-passport and not not-xml.
    bytes("another program's XML", "<?xml version=\"1.0\"?><html><body/></html>", "not-passport",
          QString());
    // Entity b expands to eight times the ten letters of a, just 80 characters. The expected
    // detail names the DOCTYPE, so it is the declaration that is refused and not the size of the
    // result.
    bytes("entities declared",
          "<?xml version=\"1.0\"?><!DOCTYPE velmora [<!ENTITY a \"aaaaaaaaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><velmora>&b;</velmora>",
          "not-passport", QStringLiteral("DOCTYPE"));
    text("picture not a data URI",
         QString::fromUtf8(
             Replaced(good.toUtf8(), "data:image/jpeg;base64,", "http://example.com/a.jpg#")),
         "not-passport", QStringLiteral("src"));
    text("no description", Text(With([](auto& p) { p.description.clear(); })), "missing",
         QStringLiteral("Описание работы"));
    // A patronymic of one blank counts as missing, just as an empty one would.
    text("teacher without patronymic", Text(With([](auto& p) { p.teachers[0].patronymic = " "; })),
         "missing", QStringLiteral("Отчества у всех руководителей"));
    text("title past its limit", Text(With([](auto& p) { p.title = QString(251, u'я'); })), "limit",
         QStringLiteral("title"));
    text("eleven authors", Text(With([](auto& p) {
             for (int i = 0; i < 10; ++i) {
                 // Seven digits and their check digits, grouped by threes: for i = 0 the body is
                 // 2000000 and the number begins 200-000-0, followed by the check digits. The
                 // counter makes the ten numbers differ, and the computed digits keep them valid,
                 // so the number of authors is what the case tests.
                 const QByteArray body = QByteArray::number(2000000 + i);
                 const QByteArray id = body + ParticipantIdCheckDigits(body);
                 p.authors.push_back(
                     {id.left(3) + '-' + id.mid(3, 3) + '-' + id.mid(6), "A", "B", "C"});
             }
         })),
         "limit", QString());
    // Only the last two digits are wrong: acrossPassports() uses 123-456-798 and gets no
    // check-digits problem for it.
    text("wrong check digits", Text(With([](auto& p) { p.authors[0].id = "123-456-789"; })),
         "check-digits", QStringLiteral("123-456-789"));
    // Zeros fill the unused places of subjectIds, here and in the next two cases.
    text("three main sections", Text(With([](auto& p) {
             p.subjectIds = {1, 2, 3, 0, 0};
         })),
         "sections", QString());
    text("additional section alone", Text(With([](auto& p) {
             p.subjectIds = {22, 0, 0, 0, 0};
         })),
         "sections", QString());
    // The window opens such a file; the committee must ask for the language.
    text("linguistics without a language", Text(With([](auto& p) {
             p.subjectIds = {6, 0, 0, 0, 0};
         })),
         "sections", QStringLiteral("«Лингвистика» указан без языка"));
    // The text is proper Base64 in lines of the usual length, so decoding succeeds and it is the
    // 900 decoded bytes that are no JPEG.
    text("picture not a JPEG", Text(With([](auto& p) {
             p.pictureBase64 = QString::fromLatin1(
                 Base64EncodeToBytes(QByteArray(900, 'x'), kPictureBase64GroupsPerLine));
         })),
         "picture", QString());
    // Only the width attribute changes. The detail must show the pair from the attributes, 41 and
    // the untouched height of 30.
    text("size attributes not the picture's", Text(With([](auto& p) { p.pictureWidth = 41; })),
         "picture", QStringLiteral("41 × 30"));
    text("picture larger than 300 x 300", Text(With([](auto& p) {
             // 300 × 225 keeps the proportions of 400 × 300 and lies within the bounds, so the
             // attributes alone would pass. The detail must give the size of the JPEG itself.
             p.pictureBase64 = QString::fromLatin1(
                 Base64EncodeToBytes(FixtureJpeg(400, 300), kPictureBase64GroupsPerLine));
             p.pictureWidth = 300;
             p.pictureHeight = 225;
         })),
         "picture", QStringLiteral("400 × 300"));
}

void CheckCommandTest::problemCodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, detail);
    const QString file = Path(QStringLiteral("work.ewz.xml"));
    // Empty bytes mean a text row, which is written the way the save command writes; raw bytes go
    // to the disk unchanged.
    if (bytes.isEmpty()) {
        WriteFixtureText(file, text);
    } else {
        WriteAll(file, bytes);
    }
    const EwzRun run =
        RunEwz({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"), file});
    QCOMPARE(run.exitCode, code.isEmpty() ? 0 : 1);
    QCOMPARE(run.err, QByteArray());
    const std::vector<Line> lines = JsonLines(run.out);
    // A good file gets a line too, with an empty list of problems. The count also guards the uses
    // of lines[0] below.
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines[0].file, Shown(file));
    if (code.isEmpty()) {
        QCOMPARE(lines[0].codes, QStringList());
        return;
    }
    // One fault may bring other problems with it, so the code need only be among those reported.
    // The detail is taken from the first problem with that code.
    QVERIFY2(lines[0].codes.contains(code), qPrintable(lines[0].codes.join(u' ')));
    const qsizetype index = lines[0].codes.indexOf(code);
    QVERIFY2(lines[0].details[index].contains(detail), qPrintable(lines[0].details[index]));
}

void CheckCommandTest::acrossPassports() {
    // The participant number, surname and name are those of the good passport's author; only the
    // patronymic varies, which is what makes a same-person problem.
    const auto author = [](const char* patronymic) {
        return Person("123-456-798", QStringLiteral("Иванова"), QStringLiteral("Анна"),
                      QString::fromUtf8(patronymic));
    };
    WriteFixture(Path(QStringLiteral("a.ewz.xml")), PlainPassport());
    WriteFixture(Path(QStringLiteral("b.ewz.xml")), With([&](auto& p) {
                     p.title = QStringLiteral("Другая работа");
                     p.authors = {author("Павловна")};
                 }));
    // The same work: its title differs only in case and blanks.
    WriteFixture(Path(QStringLiteral("c.ewz.xml")),
                 With([&](auto& p) { p.title = QStringLiteral("  МОДЕЛЬ солнечной\tсистемы "); }));
    // The same title by other authors is another work.
    WriteFixture(Path(QStringLiteral("d.ewz.xml")), With([&](auto& p) {
                     p.authors = {Person("555-000-105", QStringLiteral("Сидоров"),
                                         QStringLiteral("Иван"), QStringLiteral("Ильич"))};
                 }));
    const EwzRun run =
        RunEwz({QStringLiteral("check"), QStringLiteral("--format=json"), m_folder->path()});
    QCOMPARE(run.exitCode, 1);
    const std::vector<Line> lines = JsonLines(run.out);
    QCOMPARE(lines.size(), std::size_t(4));
    // The lines follow the file names, a to d. The passports a and c are the same work, and both
    // have the author's number with another patronymic than b has, so they get two codes; b has a
    // title of its own and gets one; d has another author and gets none.
    QCOMPARE(lines[0].codes,
             QStringList({QStringLiteral("same-person"), QStringLiteral("same-work")}));
    QCOMPARE(lines[1].codes, QStringList({QStringLiteral("same-person")}));
    QCOMPARE(lines[2].codes,
             QStringList({QStringLiteral("same-person"), QStringLiteral("same-work")}));
    QCOMPARE(lines[3].codes, QStringList());
    QVERIFY2(lines[1].details[0].contains(QStringLiteral("Иванова Анна Павловна")) &&
                 lines[1].details[0].contains(QStringLiteral("Иванова Анна Петровна")) &&
                 lines[1].details[0].contains(Shown(Path(QStringLiteral("a.ewz.xml")))),
             qPrintable(lines[1].details[0]));
    // details[1] belongs to codes[1], same-work, and must name the other file of the pair.
    QVERIFY2(lines[0].details[1].contains(Shown(Path(QStringLiteral("c.ewz.xml")))),
             qPrintable(lines[0].details[1]));
}

void CheckCommandTest::jsonLinesInTheGivenOrder() {
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("folder/inner")));
    WriteFixture(Path(QStringLiteral("folder/b.ewz.xml")), PlainPassport());
    // The ending is accepted in capitals as well. The different titles keep these passports by the
    // same author from being reported as the same work.
    WriteFixture(Path(QStringLiteral("folder/a.EWZ.XML")),
                 With([](auto& p) { p.title = QStringLiteral("Вторая"); }));
    WriteFixture(Path(QStringLiteral("folder/inner/c.ewz.xml")),
                 With([](auto& p) { p.title = QStringLiteral("Третья"); }));
    // Found in a folder, a file with this name gets no line; single.xml, named on the command
    // line, is checked whatever its ending.
    WriteAll(Path(QStringLiteral("folder/notes.txt")), "not a passport");
    WriteAll(Path(QStringLiteral("single.xml")), "<velmora/>");
    const EwzRun run =
        RunEwz({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"),
                QStringLiteral("single.xml"), QStringLiteral("folder")},
               m_folder->path());
    QCOMPARE(run.exitCode, 1);
    const std::vector<Line> lines = JsonLines(run.out);
    QStringList files;
    for (const Line& line : lines) {
        files << line.file;
    }
    // The arguments keep their order, so single.xml comes before the folder although it sorts
    // after it; within the folder the files are sorted, and those of the inner folder come last
    // here.
    QCOMPARE(files,
             QStringList({QStringLiteral("single.xml"), Shown(QStringLiteral("folder/a.EWZ.XML")),
                          Shown(QStringLiteral("folder/b.ewz.xml")),
                          Shown(QStringLiteral("folder/inner/c.ewz.xml"))}));
    QCOMPARE(lines[0].codes, QStringList({QStringLiteral("not-passport")}));
    QCOMPARE(lines[1].codes, QStringList());
}

void CheckCommandTest::russianLinesAndSummary() {
    WriteFixture(Path(QStringLiteral("good.ewz.xml")), PlainPassport());
    WriteFixture(Path(QStringLiteral("bad.ewz.xml")), With([](auto& p) {
                     p.title = QStringLiteral("Другая");
                     p.description.clear();
                     p.teachers.clear();
                     // With the teachers gone no index can point at a leader, so -1 stands for
                     // none.
                     p.leaderIndex = -1;
                 }));
    const EwzRun run = RunEwz({QStringLiteral("check"), m_folder->path()});
    QCOMPARE(run.exitCode, 1);
    const QString bad = Shown(Path(QStringLiteral("bad.ewz.xml")));
    // In the plain format each problem has a line of its own that repeats the file name, and a
    // good file shows only in the summary: 2 files, 1 good, 1 bad with 2 problems.
    QCOMPARE(QString::fromUtf8(run.out),
             bad + QStringLiteral(": нужно заполнить: Описание работы [missing]\n") + bad +
                 QStringLiteral(": нужно заполнить: Не указан ни один руководитель [missing]\n"
                                "Проверено файлов: 2; без замечаний: 1; с замечаниями: 1; "
                                "замечаний всего: 2.\n"));
    // Nothing of the progress line reaches a stream that is not a terminal.
    QCOMPARE(run.err, QByteArray());

    // Without the bad file the same folder must give exit code 0.
    QFile::remove(bad);
    const EwzRun clean = RunEwz({QStringLiteral("check"), m_folder->path()});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY(clean.out.startsWith("Проверено файлов: 1; без замечаний: 1;"));
}

void CheckCommandTest::badInputOfEveryKindGoesOn() {
#ifdef Q_OS_UNIX
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkpath(QStringLiteral("walk/sub")));
    // The line break is the hard one for JSON Lines: it must be escaped in the output, or the
    // record would fall into two lines. These names are found by walking the folder, so the
    // leading hyphen is never read as an option.
    const QStringList odd{QStringLiteral("-начало с дефиса.ewz.xml"),
                          QStringLiteral("имя с \"кавычками\" и ; знаками.ewz.xml"),
                          QStringLiteral("перевод\nстроки.ewz.xml")};
    for (const QString& name : odd) {
        WriteFixture(Path(QStringLiteral("walk/") + name), With([&](auto& p) { p.title = name; }));
    }
    // The byte 0xFF occurs nowhere in UTF-8 text.
    WriteAll(Path(QStringLiteral("walk/sub/binary.ewz.xml")), QByteArray(3000, '\xff'));
    // A link back to the folder above, a link to nothing, and a pipe nobody writes into.
    QVERIFY(QFile::link(Path(QStringLiteral("walk")), Path(QStringLiteral("walk/sub/loop"))));
    QVERIFY(QFile::link(Path(QStringLiteral("none.ewz.xml")),
                        Path(QStringLiteral("walk/sub/gone.ewz.xml"))));
    QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("walk/sub/pipe.ewz.xml"))).constData(),
                      0600),
             0);
    WriteAll(Path(QStringLiteral("walk/sub/secret.ewz.xml")), "<velmora/>");
    const bool root = ::geteuid() == 0;
    // Taken away only after the file is written, since its content still matters: the superuser
    // reads it in spite of the permissions and gets not-passport for the bare element.
    QVERIFY(QFile::setPermissions(Path(QStringLiteral("walk/sub/secret.ewz.xml")), {}));

    const EwzRun run =
        RunEwz({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"),
                QStringLiteral("missing.ewz.xml"), QStringLiteral("walk")},
               m_folder->path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    const std::vector<Line> lines = JsonLines(run.out);
    // Looked up by file name, so the checks below do not depend on the order of the walk.
    QMap<QString, QStringList> codes;
    QMap<QString, QString> details;
    for (const Line& line : lines) {
        codes[line.file] = line.codes;
        details[line.file] = line.details.join(u'|');
    }
    const QStringList unreadable{QStringLiteral("unreadable")};
    QCOMPARE(codes.value(QStringLiteral("missing.ewz.xml")), unreadable);
    for (const QString& name : odd) {
        // value() gives an empty list for an absent file as well, so this comparison alone does
        // not show that the file was reported; the count of lines below does.
        QCOMPARE(codes.value(QStringLiteral("walk/") + name), QStringList());
    }
    QCOMPARE(codes.value(QStringLiteral("walk/sub/binary.ewz.xml")),
             QStringList({QStringLiteral("not-xml")}));
    // The link back leads to a folder already walked: nothing is read twice, and nothing is wrong.
    QVERIFY(!codes.contains(QStringLiteral("walk/sub/loop")));
    QCOMPARE(codes.value(QStringLiteral("walk/sub/gone.ewz.xml")), unreadable);
    QCOMPARE(codes.value(QStringLiteral("walk/sub/pipe.ewz.xml")), unreadable);
    // The superuser reads every file; anyone else is told this one cannot be opened.
    QCOMPARE(codes.value(QStringLiteral("walk/sub/secret.ewz.xml")),
             root ? QStringList({QStringLiteral("not-passport")}) : unreadable);
    // The missing file, the three odd names, and binary, gone, pipe and secret make 8; the loop
    // adds none.
    QCOMPARE(lines.size(), std::size_t(8));
    QCOMPARE(lines[0].file, QStringLiteral("missing.ewz.xml"));
#else
    QSKIP("links, pipes, permissions and names as POSIX has them");
#endif
}

QTEST_GUILESS_MAIN(CheckCommandTest)
#include "check_command_test.moc"
