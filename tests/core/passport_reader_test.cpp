/*
 * Holds the passport reader against the passport builder: a document is built as bytes, often
 * changed in one place, read back, and the result judged. The strongest check builds the file
 * again from the value read, so a lost field shows as a difference in bytes; refusals are judged
 * by the code and text of the first problem. The edge passport is the common starting point, and
 * the replacements rely on the exact spelling of its elements and attributes. A slot ending in
 * _data fills a table, and the slot named without that ending runs once for each row.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "AppError.h"
#include "Base64.h"
#include "CodePages.h"
#include "ParticipantId.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "PassportFixture.h"
#include "TestFiles.h"
#include "XmlChecks.h"
#include "picture/PictureCodec.h"
#include "picture/PictureGeometry.h"
#include "reader/PassportReader.h"

namespace {

constexpr qint64 kStored = kBuiltPassportTime;

QString PictureText(const QByteArray& jpeg) {
    return QString::fromLatin1(Base64EncodeToBytes(jpeg, 19));
}

// Gives one line per problem, in the order of the list, and an empty string for none. The detail
// is filled in last: it can quote a value from the file, and a "%3" inside that value would be
// taken for a place marker by an arg() that came after.
QString Problems(const PassportReadResult& result) {
    QStringList lines;
    for (const PassportProblem& problem : result.problems) {
        lines << QStringLiteral("%1 line %2: %3")
                     .arg(PassportProblemCode(problem.kind))
                     .arg(problem.line)
                     .arg(problem.detail);
    }
    return lines.join(QLatin1Char('\n'));
}

// The document the value read back builds, with the file's own time: the strongest comparison.
QByteArray Rebuilt(const PassportReadResult& result) {
    return result.passport ? PassportFileBytes(result.passport->input) : QByteArray();
}

// Authors without names, enough to take the edge passport's authors one past the most allowed.
QByteArray AuthorsPastTheMost() {
    // Runs from the number of authors already there up to kMaxAuthors inclusive, so the total
    // comes to kMaxAuthors + 1: with a most of 10 and, say, 4 authors present, i goes from 4 to 10
    // and adds 7. The numbers 2000000 + i differ from person to person, because a repeated
    // identifier is refused under another code.
    QByteArray persons;
    for (int i = int(EdgePassport().authors.size()); i <= kMaxAuthors; ++i) {
        persons += "<person p_id_full=\"" + StoredParticipantId(2000000 + i) +
                   "\" p_type=\"student\" surname=\"\" name=\"\" patronymic=\"\"/>";
    }
    return persons;
}

// Keeps both tags of the subjects element and swaps what stands between them; the bytes must hold
// the element. The 10 is the length of the start tag. The replacement works on a copy, since
// QByteArray::replace edits in place.
QByteArray WithSubjects(const QByteArray& bytes, const QByteArray& subjects) {
    const qsizetype start = bytes.indexOf("<subjects>") + 10;
    return QByteArray(bytes).replace(start, bytes.indexOf("</subjects>") - start, subjects);
}

}  // namespace

// Has no fields: a test builds what it needs, so the slots do not depend on their order. Qt Test
// finds them through the meta-object, which is why they are private slots and the class has
// Q_OBJECT.
class PassportReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheBuilderWrites_data();
    void readsWhatTheBuilderWrites();
    void toleratesWhatCarefulWritersChange_data();
    void toleratesWhatCarefulWritersChange();
    void readsMemoLineBreaksAsTheMemoHoldsThem();
    void preparesALargerPictureAsAnAddedOne();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void listsEveryProblemAndKeepsTheValues();
    void readsFilesAndRefusesWhatIsNoFile();
    void readsOnManyThreadsAtOnce();
    void verdictAndWindowFindTheSamePictureProblems_data();
    void verdictAndWindowFindTheSamePictureProblems();
};

void PassportReaderTest::readsWhatTheBuilderWrites_data() {
    QTest::addColumn<PassportDocumentInput>("input");
    QTest::addColumn<bool>("forPreview");
    PassportDocumentInput empty;
    empty.schoolYearId = kSchoolYear2013Id;
    QTest::newRow("empty") << empty << false;
    QTest::newRow("empty preview") << empty << true;
    QTest::newRow("full") << EdgePassport() << false;
    QTest::newRow("full preview") << EdgePassport() << true;
    PassportDocumentInput noLanguages = EdgePassport();
    // The passport holds linguistics while the dialog's languages were cleared and cancelled.
    noLanguages.languages = {};
    noLanguages.leaderIndex = 0;
    noLanguages.pictureCaption.clear();
    QTest::newRow("linguistics without languages") << noLanguages << false;
}

// Goes from bytes to a value and back to bytes. Single fields are compared first because a failure
// there names the field; the comparison of the whole files at the end also covers fields not
// listed here, and uses the same forPreview for both.
void PassportReaderTest::readsWhatTheBuilderWrites() {
    QFETCH(PassportDocumentInput, input);
    QFETCH(bool, forPreview);
    const QByteArray bytes = PassportFileBytes(input, forPreview);
    const PassportReadResult result = ReadPassportBytes(bytes);
    QVERIFY2(result.Accepted(), qPrintable(Problems(result)));
    const PassportDocumentInput& read = result.passport->input;
    // The bool turns into 1 or 0: an input with a time expects kStored, one without expects 0, so
    // reading must not invent a time.
    QCOMPARE(read.storedUnixTime, kStored * (input.storedUnixTime != 0));
    QCOMPARE(read.authors, input.authors);
    QCOMPARE(read.teachers, input.teachers);
    QCOMPARE(read.subjectIds, input.subjectIds);
    QCOMPARE(read.leaderIndex, input.leaderIndex);
    QCOMPARE(read.description, input.description);
    // A picture that already fits is kept byte for byte, with prepared left false; compressing it
    // again would cost quality each time the passport is read and written.
    if (input.picturePresent) {
        QCOMPARE(result.passport->picture.jpeg,
                 Base64DecodeToBytes(input.pictureBase64.toLatin1()));
        QVERIFY(!result.passport->picture.prepared);
    }
    QCOMPARE(PassportFileBytes(read, forPreview), bytes);
}

void PassportReaderTest::toleratesWhatCarefulWritersChange_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray original = PassportFileBytes(EdgePassport());
    QTest::newRow("no byte-order mark") << original.mid(3);
    QTest::newRow("LF only") << QByteArray(original).replace("\r\n", "\n");
    QTest::newRow("blanks between elements")
        << Replaced(Replaced(Replaced(original, "<subjects>", "\n  <subjects>\n    "), "</authors>",
                             "\n  </authors>\r\n"),
                    "<velmora>", "<velmora>\n\t");
    const qsizetype workStart = original.indexOf("<work ");
    // The text searched for is 14 bytes long and 13 are added, so workTag stops just before the
    // closing bracket. The replacement in the attribute order row has no bracket either, and the
    // one left in the document closes the tag.
    const qsizetype workEnd = original.indexOf("version=\"2.2\">", workStart) + 13;
    const QByteArray workTag = original.mid(workStart, workEnd - workStart);
    const QByteArray title = workTag.mid(workTag.indexOf("title="),
                                         workTag.indexOf(" sz_id") - workTag.indexOf("title="));
    QTest::newRow("attribute order") << Replaced(
        original, workTag, "<work version=\"2.2\" stored=\"1384000000\"\n sz_id=\"11\" " + title);
    QTest::newRow("start and end tags") << Replaced(
        Replaced(original, "<subject sb_id=\"26\"/>", "<subject sb_id=\"26\"></subject>"),
        "<postal_code>123456</postal_code>", "<postal_code>123456</postal_code >");
    // One decimal and one hexadecimal reference: 1059 and x447 are the letters У and ч, so the
    // surname reads Ученикова again, and 43 is the plus sign.
    QTest::newRow("character references") << Replaced(
        Replaced(original, "surname=\"Ученикова\"", "surname=\"&#1059;&#x447;еникова\""),
        "<phone>+7", "<phone>&#43;7");
    // Earlier releases wrote every ">" as a reference, the writer now only after "]]".
    QTest::newRow("> as a reference")
        << Replaced(Replaced(original, "&lt;2013>", "&lt;2013&gt;"), "c > d", "c &gt; d");
    // The phone is made of pieces: "+7 (000)" from the CDATA section, " 123" and "-45-67" from
    // either side of the comment. A reader that took one piece for the whole text would cut the
    // number short.
    QTest::newRow("CDATA and a comment in a text")
        << Replaced(original, "<phone>+7 (000) 123-45-67</phone>",
                    "<phone><![CDATA[+7 (000)]]> 123<!-- x -->-45-67</phone>");
    // An XML parser turns a literal line break inside an attribute into a blank, while a break
    // written as a reference stays a line feed. The Base64 text therefore arrives with blanks in
    // it, and the same picture has to come out.
    QTest::newRow("literal line breaks in src") << QByteArray(original).replace("&#10;", "\n");
    QTest::newRow("single quotes") << Replaced(original, "p_type=\"student\"", "p_type='student'");
    QTest::newRow("UTF-8 declared")
        << Replaced(original, "standalone=", "encoding='utf-8' standalone=");
    QTest::newRow("comment and instruction after the root")
        << original + "<!-- imported -->\n<?committee seen?>\r\n \t";
}

// The schema check comes first to show that the changed bytes are still a valid passport, so that
// a refusal after it lies with the reader and not with a slip in the row. The last comparison is
// made on text, which keeps Cyrillic readable when it fails.
void PassportReaderTest::toleratesWhatCarefulWritersChange() {
    QFETCH(QByteArray, bytes);
    // The schema itself, as the committee's tools use it, accepts every such form too.
    QCOMPARE(PassportSchemaErrors(bytes), QString());
    const PassportReadResult result = ReadPassportBytes(bytes);
    QVERIFY2(result.Accepted(), qPrintable(Problems(result)));
    QCOMPARE(QString::fromUtf8(Rebuilt(result)),
             QString::fromUtf8(PassportFileBytes(EdgePassport())));
}

// The parser itself makes one line feed of a literal CR and of CR LF, but a CR written as a
// reference passes through, as do U+2028 and U+2029; these are left for the reader to change. The
// reference followed by a line feed is one break, not two: the thirteen characters compared are
// the letters a to f, five single breaks between them and two after the f.
void PassportReaderTest::readsMemoLineBreaksAsTheMemoHoldsThem() {
    const QByteArray bytes = Replaced(PassportFileBytes(EdgePassport()), "<manual>Запустить",
                                      "<manual>a&#13;b\rc\u2028d\u2029e&#13;\nf\r\n\r\nЗапустить");
    const PassportReadResult result = ReadPassportBytes(bytes);
    QVERIFY2(result.Accepted(), qPrintable(Problems(result)));
    QCOMPARE(result.passport->input.manual.left(13), QStringLiteral("a\nb\nc\nd\ne\nf\n\n"));
}

// The file holds a JPEG of 600 × 400 but states 300 × 200, the size after fitting, and must be
// accepted with that. What the reader keeps has to be the bytes PreparePicture makes from the same
// JPEG, so reading a large picture and adding it give one result.
void PassportReaderTest::preparesALargerPictureAsAnAddedOne() {
    PassportDocumentInput input = EdgePassport();
    const QByteArray large = FixtureJpeg(600, 400);
    input.pictureBase64 = PictureText(large);
    input.pictureWidth = 300;
    input.pictureHeight = 200;
    const PassportReadResult result = ReadPassportBytes(PassportFileBytes(input));
    QVERIFY2(result.Accepted(), qPrintable(Problems(result)));
    const PassportPicture& picture = result.passport->picture;
    QVERIFY(picture.prepared);
    PictureDecoder decoder(large, QStringLiteral("large"));
    QCOMPARE(picture.jpeg, PreparePicture(decoder).jpeg);
    // The text has to follow the prepared JPEG: a passport built again from this input would
    // otherwise carry the large picture once more.
    QCOMPARE(result.passport->input.pictureBase64, PictureText(picture.jpeg));
    QCOMPARE(picture.pixels.width, 300);
}

// The codes sort the refusals: not-xml for bytes that are no UTF-8 XML, not-passport for XML of
// another structure, and separate ones for check digits, sections, limits and the picture. A row's
// change should leave the rest of the passport valid, or another problem may come first and hide
// the one meant.
void PassportReaderTest::refusesBadFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail");
    const QByteArray good = PassportFileBytes(EdgePassport());
    const QByteArray body = good.mid(good.indexOf("<velmora>"));
    const QByteArray prolog = good.left(good.indexOf("<velmora>"));

    QTest::newRow("empty file") << QByteArray() << "not-xml"
                                << "пуст";
    QTest::newRow("plain text") << QByteArray("Паспорт") << "not-xml"
                                << "нет разметки";
    QTest::newRow("cut off") << good.left(good.size() / 2) << "not-xml"
                             << "";
    QTest::newRow("Windows-1251 text")
        << Replaced(good, "Ученикова", ToWindows1251(QStringLiteral("Ученикова"))) << "not-xml"
        << "UTF-8";
    // The entities grow to no more than 10 × 8 × 10 = 800 characters, so a limit on length would
    // let them through. The expected word shows that the DOCTYPE itself is the ground for refusal.
    QTest::newRow("billion laughs")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE velmora [\n"
               "<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n<velmora>&c;</velmora>")
        << "not-passport"
        << "DOCTYPE";
    QTest::newRow("external entity to a local file")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE velmora [<!ENTITY x SYSTEM "
               "\"file:///etc/passwd\">]>\n") +
               Replaced(body, "<phone>+7", "<phone>&x;+7")
        << "not-passport"
        << "DOCTYPE";
    QTest::newRow("external DTD") << QByteArray(
                                         "<?xml version=\"1.0\"?>\n<!DOCTYPE velmora SYSTEM "
                                         "\"http://example.invalid/passport.dtd\">\n") +
                                         body
                                  << "not-passport"
                                  << "DOCTYPE";
    QTest::newRow("undeclared entity") << Replaced(good, "<phone>+7", "<phone>&x;+7") << "not-xml"
                                       << "сущность";
    // Turns 120 letters into 40 start tags and closes just one of them. The depth has to be
    // reported on the way down, before the end of the file shows that end tags are lacking.
    QTest::newRow("too deep") << prolog + QByteArray(40 * 3, 'x').replace("xxx", "<a>") + "</a>"
                              << "not-passport"
                              << "глубже";
    QTest::newRow("another program's XML")
        << QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
        << "not-passport"
        << "«velmora»";
    QTest::newRow("element missing")
        << Replaced(good, "<manual>", "<manuel>").replace("</manual>", "</manuel>")
        << "not-passport"
        << "элемент «manuel»";
    QTest::newRow("attribute missing")
        << Replaced(good, " p_type=\"student\"", "") << "not-passport"
        << "«p_type»";
    QTest::newRow("identifier of another shape")
        << Replaced(good, "123-456-798", "123456798") << "not-passport"
        << "«123456798»";
    // The last two digits change places, which keeps the shape: the code is check-digits here, but
    // not-passport in the row above, where the hyphens are gone.
    QTest::newRow("wrong check digits")
        << Replaced(good, "123-456-798", "123-456-789") << "check-digits"
        << "«123-456-789»";
    QTest::newRow("identifier twice")
        << Replaced(good, "765-432-193", "123-456-798") << "not-passport"
        << "второй раз";
    // The leader status is taken out as well, because a leader among the students is refused for a
    // reason of its own, the one the next row expects.
    QTest::newRow("student after the teachers")
        << Replaced(good, "p_type=\"teacher\" surname=\"Наставникова\"",
                    "p_type=\"student\" surname=\"Наставникова\"")
               .replace(" status=\"leader\"", "")
        << "not-passport"
        << "после руководителей";
    QTest::newRow("leader who is a student")
        << Replaced(good, "surname=\"Ёлкин\" name=\"Глеб\" patronymic=\"\"",
                    "surname=\"Ёлкин\" name=\"Глеб\" patronymic=\"\" status=\"leader\"")
        << "not-passport"
        << "только руководителю";
    QTest::newRow("two leaders") << Replaced(good, "patronymic=\"Ильич\"",
                                             "patronymic=\"Ильич\" status=\"leader\"")
                                 << "not-passport"
                                 << "второму руководителю";
    QTest::newRow("three main sections")
        << Replaced(good, "<subject sb_id=\"19\"/>",
                    "<subject sb_id=\"19\"/><subject sb_id=\"20\"/>")
        << "sections"
        << "основных разделов 3";
    QTest::newRow("additional section alone")
        << WithSubjects(good, "<subject sb_id=\"22\"/><subject sb_id=\"24\"/>") << "sections"
        << "без основного";
    QTest::newRow("sections out of order") << Replaced(good, "<subject sb_id=\"19\"/>", "")
                                                  .replace("<subject sb_id=\"24\"/>",
                                                           "<subject sb_id=\"24\"/>"
                                                           "<subject sb_id=\"19\"/>")
                                           << "sections"
                                           << "по возрастанию";
    QTest::newRow("language under another section")
        << Replaced(good, "<subject sb_id=\"19\"/>",
                    "<subject sb_id=\"19\"><subject sb_id=\"25\"/></subject>")
        << "sections"
        << "«Литературное творчество» (19)";
    QTest::newRow("language twice")
        << Replaced(good, "<subject sb_id=\"26\"/>", "<subject sb_id=\"25\"/>") << "sections"
        << "повторяется";
    QTest::newRow("title past its limit")
        << Replaced(good, "title=\"Прибор", "title=\"" + QByteArray(240, 'x') + "Прибор") << "limit"
        << "элемент «work», атрибут «title»";
    // The value's own "%3 %4" stays as typed; the numbers go where the message wants them.
    QTest::newRow("title holding %3 %4 past its limit")
        << Replaced(good, "title=\"Прибор", "title=\"%3 %4" + QByteArray(240, 'x') + "Прибор")
        << "limit"
        << "«%3 %4xxx";
    QTest::newRow("memo past its limit by its line breaks")
        << Replaced(good, "<manual>", "<manual>" + QByteArray(240, '\n')) << "limit"
        << "— 511, а поле вмещает не больше 500";
    QTest::newRow("name outside Windows-1251")
        << Replaced(good, "name=\"Анна\"", "name=\"Ἀννα\"") << "limit"
        << "Windows-1251";
    // The letter і exists in Windows-1251 but not in CP866, so this value passes the check of the
    // row above and fails at the second one.
    QTest::newRow("teacher's patronymic outside CP866")
        << Replaced(good, "patronymic=\"Ильич\"", "patronymic=\"Ільіч\"") << "limit"
        << "CP866";
    // The schema takes thirteen persons: eleven authors fit beside two teachers.
    PassportDocumentInput twoTeachers = EdgePassport();
    twoTeachers.teachers.pop_back();
    // The added persons go in front of the first author, before the teachers; behind them the
    // wrong order would be a problem of its own.
    QTest::newRow("eleven authors")
        << Replaced(PassportFileBytes(twoTeachers), "<person p_id_full=\"123-456-798\"",
                    AuthorsPastTheMost() + "<person p_id_full=\"123-456-798\"")
        << "limit"
        << "авторов 11";
    QTest::newRow("picture of another type")
        << Replaced(good, "data:image/jpeg;base64,", "data:image/png;base64,") << "not-passport"
        << "атрибут «src»: значение «data:image/png;base64,";
    QTest::newRow("picture text with a character outside Base64")
        << Replaced(good, "data:image/jpeg;base64,", "data:image/jpeg;base64,*") << "not-passport"
        << "атрибут «src»: значение «data:image/jpeg;base64,*";
    // Sixteen characters are four whole Base64 groups, so the text after them keeps its grouping
    // and still decodes; the fault lies in the first bytes, which do not begin a JPEG.
    QTest::newRow("picture that is not a JPEG")
        << Replaced(good, "data:image/jpeg;base64,", "data:image/jpeg;base64,iVBORw0KGgoAAAAN")
        << "picture"
        << "JPEG";
    QTest::newRow("picture text cut off")
        << Replaced(good, "\" width=\"120\"", "QU\" width=\"120\"") << "picture"
        << "неполон";
    QTest::newRow("picture text after its end")
        << Replaced(good, "data:image/jpeg;base64,", "data:image/jpeg;base64,QQ==") << "picture"
        << "после конца";
    QTest::newRow("picture size that does not match")
        << Replaced(good, "width=\"120\"", "width=\"121\"") << "picture"
        << "121 × 80";
    // XML read by a declaration or a byte-order mark is still not the UTF-8 that the format is.
    const QString text = QString::fromUtf8(good.mid(3));
    const QByteArray declared1251 = ToWindows1251(QString(text).replace(
        QStringLiteral("standalone="), QStringLiteral("encoding=\"windows-1251\" standalone=")));
    const QString notUtf8 = QStringLiteral("текст не в кодировке UTF-8");
    QTest::newRow("Windows-1251 declared") << declared1251 << "not-xml" << notUtf8;
    QTest::newRow("UTF-8 bytes declared as KOI8-R")
        << Replaced(good, "standalone=", "encoding=\"KOI8-R\" standalone=") << "not-xml" << notUtf8;
    const auto utf16 = [&](QSysInfo::Endian order) {
        QByteArray bytes = order == QSysInfo::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar c : text) {
            const char low = char(c.unicode() & 0xFF);
            const char high = char(c.unicode() >> 8);
            if (order == QSysInfo::LittleEndian) {
                bytes.append(low).append(high);
            } else {
                bytes.append(high).append(low);
            }
        }
        return bytes;
    };
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << utf16(QSysInfo::LittleEndian) << "not-xml" << notUtf8;
    // Without the mark the file begins with a zero byte. The problem has to name the encoding all
    // the same, and not the zero byte, which has a message of its own.
    QTest::newRow("UTF-16 BE without a mark")
        << utf16(QSysInfo::BigEndian).mid(2) << "not-xml" << notUtf8;
    // The length is given because the literal holds zero bytes and would end at the first of them.
    QTest::newRow("UTF-32 LE with a byte-order mark")
        << QByteArray("\xFF\xFE\0\0<\0\0\0?\0\0\0", 12) << "not-xml" << notUtf8;
    QTest::newRow("EBCDIC") << QByteArray("\x4C\x6F\xA7\x94\x93\x40\xA5\x85") << "not-xml"
                            << notUtf8;
    const QString trailing = QStringLiteral("после конца паспорта есть посторонние данные");
    QTest::newRow("garbage after the root") << good + "garbage"
                                            << "not-xml" << trailing;
    QTest::newRow("a second root") << good + "<velmora/>"
                                   << "not-xml" << trailing;
    QTest::newRow("zero byte and garbage after the root")
        << good + QByteArray("\0garbage<x/>", 12) << "not-xml" << trailing;
    QTest::newRow("zero byte inside")
        << Replaced(good, "<phone>+7", QByteArray("<phone>\0+7", 10)) << "not-xml"
        << "нулевой байт";
    QTest::newRow("file past the size limit")
        << good + QByteArray(kMaxPassportFileBytes, ' ') << "limit"
        << "байт";
}

void PassportReaderTest::refusesBadFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    QFETCH(QString, detail);
    const PassportReadResult result = ReadPassportBytes(bytes);
    QVERIFY(!result.Accepted());
    const PassportProblem& first = result.problems.front();
    QVERIFY2(PassportProblemCode(first.kind) == code && first.detail.contains(detail),
             qPrintable(Problems(result)));
}

// Three faults in three places must give three problems, so reading goes on after each of them.
// The passport is there although it is refused, with the memo at its full length and the
// identifier as typed.
void PassportReaderTest::listsEveryProblemAndKeepsTheValues() {
    QByteArray bytes = PassportFileBytes(EdgePassport());
    bytes = Replaced(bytes, "123-456-798", "123-456-789");
    bytes = Replaced(bytes, "<manual>", "<manual>" + QByteArray(600, 'x'));
    bytes = Replaced(bytes, "width=\"120\"", "width=\"12\"");
    const PassportReadResult result = ReadPassportBytes(bytes);
    QCOMPARE(result.problems.size(), std::size_t(3));
    QVERIFY(result.passport.has_value());
    QCOMPARE(result.passport->input.manual.size(), EdgePassport().manual.size() + 600);
    QCOMPARE(result.passport->input.authors.front().id, QByteArray("123-456-789"));
}

// Draws the line between two ways to fail: a folder or a path that does not exist throws AppError,
// while a file that can be read but holds no acceptable passport comes back as a result with
// problems.
void PassportReaderTest::readsFilesAndRefusesWhatIsNoFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.ewz.xml"));
    WriteAll(path, PassportFileBytes(EdgePassport()));
    QVERIFY(ReadPassportFile(path).Accepted());
    QVERIFY_THROWS_EXCEPTION(AppError, ReadPassportFile(folder.path()));
    QVERIFY_THROWS_EXCEPTION(AppError, ReadPassportFile(folder.filePath(QStringLiteral("none"))));

    // A 100 MB file is refused after reading one byte more than the limit.
    const QString huge = folder.filePath(QStringLiteral("huge.ewz.xml"));
    QFile file(huge);
    // resize() sets the length without a write of 100 MB. One problem is expected, with none added
    // about the content, and it states the full length: 100 × 1024 × 1024 = 104857600.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(100 * 1024 * 1024));
    file.close();
    const PassportReadResult result = ReadPassportFile(huge);
    QCOMPARE(result.problems.size(), std::size_t(1));
    QCOMPARE(PassportProblemCode(result.problems.front().kind), QLatin1String("limit"));
    QVERIFY(result.problems.front().detail.contains(QStringLiteral("104857600 байт")));
}

// Eight threads make 20 readings each of two shared arrays. An odd sum of i and t takes the bad
// file, so neighbouring threads differ in the same round, and state shared between readings could
// show as a wrong verdict. The threads just count failures; the Qt Test check comes after the
// joins, on the test's own thread.
void PassportReaderTest::readsOnManyThreadsAtOnce() {
    const QByteArray good = PassportFileBytes(EdgePassport());
    const QByteArray bad = Replaced(good, "123-456-798", "123-456-789");
    std::vector<std::thread> threads;
    threads.reserve(8);
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const bool odd = (i + t) % 2 != 0;
                const PassportReadResult result = ReadPassportBytes(odd ? bad : good);
                if (result.Accepted() == odd || Rebuilt(result).isEmpty()) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    QCOMPARE(failures.load(), 0);
}

// ewz check reads for the verdict only (the picture checked at an eighth of its size, no pixels
// kept) and the window reads for showing (sampled at full size); the committee relies on both
// finding the same problems, also in a damaged picture.
void PassportReaderTest::verdictAndWindowFindTheSamePictureProblems_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("cut");
    const struct {
        const char* name;
        int width;
        int height;
    } sizes[] = {{"small", 120, 80}, {"large", 900, 600}};
    const struct {
        const char* name;
        double at;  // where the damage starts, as a share of the file
        int flips;  // bytes inverted from there; 0: the file is cut there
    } damages[] = {{"cut after the header", 0.12, 0},  {"cut in half", 0.5, 0},
                   {"cut before the end", 0.97, 0},    {"flipped early", 0.2, 16},
                   {"flipped in the middle", 0.5, 64}, {"flipped near the end", 0.9, 8}};
    for (const auto& size : sizes) {
        for (const bool progressive : {false, true}) {
            const QByteArray whole = FixtureJpeg(size.width, size.height, progressive);
            // The size stated in the passport is worked out from the undamaged picture, so that a
            // wrong size does not add a problem to the one about the damage.
            const PictureSize shown = FitPictureSize(size.width, size.height);
            for (const auto& damage : damages) {
                QByteArray jpeg = whole;
                const auto from = qsizetype(double(jpeg.size()) * damage.at);
                if (damage.flips == 0) {
                    jpeg.truncate(from);
                } else {
                    // Inverting changes a byte whatever its value, which writing a fixed value
                    // would not. The second bound stops at the end of the file when fewer than
                    // flips bytes are left.
                    for (qsizetype i = from; i < from + damage.flips && i < jpeg.size(); ++i) {
                        jpeg[i] = char(~jpeg[i]);
                    }
                }
                QTest::addRow("%s %s, %s", size.name, progressive ? "progressive" : "baseline",
                              damage.name)
                    << jpeg << shown.width << shown.height << (damage.flips == 0);
            }
        }
    }
}

// Compares the two lists as text, so kind, line, detail and order must all agree. Two empty lists
// agree as well, which is allowed for flipped bytes. The window reading has to keep the passport
// even when its picture is damaged.
void PassportReaderTest::verdictAndWindowFindTheSamePictureProblems() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, cut);
    PassportDocumentInput input = EdgePassport();
    input.pictureBase64 = PictureText(jpeg);
    input.pictureWidth = width;
    input.pictureHeight = height;
    const QByteArray bytes = PassportFileBytes(input);
    const PassportReadResult window = ReadPassportBytes(bytes, PassportReading::ForWindow);
    const PassportReadResult verdict = ReadPassportBytes(bytes, PassportReading::VerdictOnly);
    QCOMPARE(Problems(verdict), Problems(window));
    QVERIFY(window.passport.has_value());
    // Flipped bytes may still decode to some picture; a cut one never is whole.
    if (cut) {
        QVERIFY(!window.problems.empty());
    }
}

// Writes a main() with a QCoreApplication, so the test runs without a display. The moc output is
// included here because the class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(PassportReaderTest)
#include "passport_reader_test.moc"
