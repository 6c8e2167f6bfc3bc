// A whole passport typed and clicked through the real window and its dialogs, then previewed and
// saved; the saved file is compared with a reference file.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "Base64.h"
#include "FindControl.h"
#include "PassportWindowFixture.h"
#include "PreviewPage.h"
#include "PreviewTemplate.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TSubjects.h"
#include "TestFiles.h"
#include "TypeText.h"
#include "WorkingFolder.h"
#include "participants_fixture.h"
#include "picture/PictureCodec.h"
#include "subject_clicks.h"

namespace {

// The window's clock returns this constant, so text that depends on the time is the same in each
// run. Without it the "2013 / 2014" expected on the preview page and the byte comparison with the
// reference file would hold only for a while.
constexpr qint64 kFixedTime = 1384000000;

// Types lines into a memo, pressing Return between them.
void TypeLines(QWidget* memo, const QStringList& lines) {
    // Return goes before each line except the first, so three lines take two Returns and the memo
    // gets no trailing line break. An empty string in the list types nothing and leaves a blank
    // line.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0) {
            QTest::keyClick(memo, Qt::Key_Return);
        }
        TypeText(memo, lines[k]);
    }
}

// The first line where two texts part, for the failure message.
QByteArray FirstDifference(const QByteArray& expected, const QByteArray& actual) {
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype line = 0; line < qMax(want.size(), got.size()); ++line) {
        const QByteArray a = want.value(line, "<none>");
        const QByteArray b = got.value(line, "<none>");
        if (a != b) {
            return "line " + QByteArray::number(line + 1) + "\n expected: " + a.left(300) +
                   "\n actual:   " + b.left(300);
        }
    }
    return {};
}

// The src of the document's img as a parser reads it, character references resolved.
QString ImageSource(const QByteArray& document) {
    QXmlStreamReader reader(document);
    // readNextStartElement() also returns false at an end tag, which is not yet the end of the
    // document. The second condition carries the search on from there, and the isStartElement()
    // check below keeps end tags from matching. A parse error makes atEnd() true, so broken input
    // ends the loop and yields an empty string.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("img")) {
            // The prefix "data:image/jpeg;base64," is 23 characters long; what remains is the
            // Base64 text alone.
            return reader.attributes().value(QLatin1String("src")).toString().mid(23);
        }
    }
    return {};
}

// What a reader of the preview page sees: its heading, picture, links and all its text.
struct PageFacts {
    QString error;
    QString heading;
    QMap<QString, QString> picture;
    QStringList links;
    QString text;
};

// Walks the page token by token as strict XML, so a page that is not well formed ends up in error.
// A parser error found at the end overwrites an earlier namespace complaint. Attributes of several
// img elements would merge into one map, the later value winning.
PageFacts ReadPage(const QByteArray& page) {
    PageFacts facts;
    QXmlStreamReader reader(page);
    QString element;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            element = reader.name().toString();
            if (reader.namespaceUri() != QLatin1String("http://www.w3.org/1999/xhtml")) {
                facts.error = QStringLiteral("not XHTML: ") + element;
            }
            if (element == QLatin1String("img")) {
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    facts.picture.insert(attribute.name().toString(), attribute.value().toString());
                }
            }
            if (element == QLatin1String("a")) {
                facts.links << reader.attributes().value(QLatin1String("href")).toString();
            }
        } else if (reader.isCharacters()) {
            facts.text += reader.text();
            if (element == QLatin1String("h1")) {
                facts.heading += reader.text();
            }
        } else if (reader.isEndElement()) {
            // Forgetting the element at its end tag keeps text that follows the closing h1 out of
            // the heading. It also means that text after a child element inside the h1 would not
            // be counted: "A<b>B</b>C" gives the heading "A".
            element.clear();
        }
    }
    if (reader.hasError()) {
        facts.error = reader.errorString();
    }
    return facts;
}

// A picture of 400 × 250 with every row and column different; it is scaled to 300 × 188.
QByteArray SourcePicture() {
    // Three bytes a pixel, rows packed without padding. The last pixel, x = 399 and y = 249,
    // starts at (249 * 400 + 399) * 3 = 299997 and so ends exactly at the buffer's 300000 bytes. A
    // width of 300 gives a height of 250 * 300 / 400 = 187.5, hence the 188 that the preview test
    // expects.
    RgbPicture picture{400, 250, std::vector<unsigned char>(400 * 250 * 3)};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            unsigned char* pixel = &picture.pixels[(std::size_t(y) * picture.width + x) * 3];
            pixel[0] = static_cast<unsigned char>(x * 255 / 399);
            pixel[1] = static_cast<unsigned char>(y);
            // Red has 256 values for 400 columns, so neighbours can share one: columns 0 and 1
            // both get 0. Blue tells them apart, 0 and 37 in the top row. The cast keeps the low
            // byte of the product.
            pixel[2] = static_cast<unsigned char>((x ^ y) * 37);
        }
    }
    return EncodePictureJpeg(picture, false);
}

}  // namespace

// The test functions are steps of one session and share one window. Qt Test runs them in the order
// of declaration: the passport is filled in, then previewed, then saved. Each step relies on what
// the one before left in the window and in the working folder, so they can be neither reordered
// nor run alone.
class CommandsPassportTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    TSubjects* m_subjects = nullptr;
    QTemporaryDir m_previewParent;
    QTemporaryDir m_saveDir;
    QString m_workingFolder;

    // The names and the values pair up by position: last name, first name, patronymic. They go
    // into the page's fields after the identifier dialog has been confirmed.
    void AddPerson(const char* addButton, const QString& typedId, const char* const names[3],
                   const QStringList& values) {
        // The script has to be queued before the click, because the click does not return until
        // the modal dialog has been answered.
        m_platform.modalScripts.push_back(TypeAndConfirm(typedId));
        Control<QPushButton>(addButton)->click();
        for (int field = 0; field < 3; ++field) {
            TypeText(Control<QLineEdit>(names[field]), values[field]);
        }
    }

    // Several values carry outer blanks, quotes, angle brackets or an ampersand. The later steps
    // check what becomes of them: the title appears trimmed in the page's heading, with its markup
    // characters intact.
    void FillWorkPage() {
        TypeText(Control("title"), QStringLiteral("  Прибор «Заря» & \"Луч\" <2013> "));
        TypeLines(Control("description"), {QStringLiteral("Первая строка описания."),
                                           QStringLiteral("Вторая строка: a < b & c > d.")});
        TypeText(Control("tech_request"), QStringLiteral(" Windows XP, 512 МБ памяти "));
        TypeLines(Control("manual"), {QStringLiteral("  Запустить zarya.exe"), QString(),
                                      QStringLiteral("Нажать «Пуск».")});
        TypeText(Control("public_post_index"), QStringLiteral(" 150000 "));
        TypeText(Control("public_post_address"), QStringLiteral("Ярославль, ул. Мира, 1"));
        TypeText(Control("public_phone"), QStringLiteral("+7 (4852) 00-00-00"));
        TypeText(Control("public_email"), QStringLiteral("zarya@school.example"));
        TypeLines(Control("Notes"),
                  {QStringLiteral("  Просим проверить подпись."), QStringLiteral("Спасибо!  ")});
    }

    void ChooseSections() {
        // The script returns the dialog's result, so the QVERIFY macros, which leave with a plain
        // return, cannot be used in it. A box that cannot be clicked therefore ends the whole
        // program through qFatal.
        m_platform.modalScripts.push_back([](QDialog& dialog) {
            // Five boxes are clicked, yet fillEveryPart() finds two slots taken, 6 and 19: boxes
            // 26, 27 and 28 do not take a slot of their own.
            if (const int failed = ClickSubjectBoxes(dialog, {6, 26, 27, 28, 19}); failed != 0) {
                qFatal("section box %d cannot be clicked", failed);
            }
            TypeText(dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit")),
                     QStringLiteral("  эсперанто "));
            dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            return dialog.result();
        });
        Control<QPushButton>("Button3")->click();
    }

    void AddParticipants() {
        const char* const authorNames[3] = {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic"};
        const char* const teacherNames[3] = {"TeachersLastname", "TeachersName",
                                             "TeachersPatronymic"};
        // This identifier is typed without its hyphens and the other three with them; both forms
        // have to be accepted.
        AddPerson("AuthorAdd", ValidId(2000011).remove(QLatin1Char('-')), authorNames,
                  {QStringLiteral(" Орлова "), QStringLiteral("Анна"), QStringLiteral("Ивановна")});
        AddPerson("AuthorAdd", ValidId(2000012), authorNames,
                  {QStringLiteral("Ёжиков"), QStringLiteral("Пётр"), QStringLiteral("Львович")});
        AddPerson(
            "TeacherAdd", ValidId(3000021), teacherNames,
            {QStringLiteral("Соколова"), QStringLiteral("Мария"), QStringLiteral("Петровна")});
        AddPerson("TeacherAdd", ValidId(3000022), teacherNames,
                  {QStringLiteral("Грачёв"), QStringLiteral("Олег"), QStringLiteral("Юрьевич")});
        // Index 1 is the second entry. It must exist by now, since a combo box given an index past
        // its end is left with no selection.
        Control<QComboBox>("LeaderID")->setCurrentIndex(1);
    }

    // A QVERIFY that fails in here leaves just this helper. The test is marked as failed, but
    // fillEveryPart() goes on with its own checks.
    void AddPicture() {
        const QString source = m_saveDir.filePath(QStringLiteral("source.jpg"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SourcePicture());
        // Closing flushes the bytes to disk before the window opens the file by its path.
        file.close();
        m_platform.openFileAnswers.push_back(source);
        Control<QPushButton>("AddImg")->click();
        QVERIFY(!Control<QPushButton>("AddImg")->isEnabled());
        TypeText(Control("WorkImgSign"), QStringLiteral("Прибор в работе"));
        // With the source gone, the preview and the save must do without the file that was picked.
        QFile::remove(source);
    }

private Q_SLOTS:
    // Both dialogs are children of the window, which deletes them; m_subjects dangles once the
    // window is gone.
    void initTestCase() {
        m_workingFolder = PreviewFolderIn(m_previewParent.path());
        m_platform.previewFolder = m_workingFolder;
        m_window = std::make_unique<TPasport>(m_platform);
        m_subjects = new TSubjects(m_window.get());
        m_window->AttachDialogs(m_subjects, new TForm1(m_window.get()));
        m_window->SetClock([] { return kFixedTime; });
    }
    // The window belongs to the base class, which is destroyed after this class's temporary
    // folders. Resetting it here makes it go first, while the folders still exist.
    void cleanupTestCase() { m_window.reset(); }

    void fillEveryPart() {
        FillWorkPage();
        ChooseSections();
        AddParticipants();
        AddPicture();
        // A rejected identifier or picture would show up here as a message, before the counts
        // below are compared.
        QVERIFY(m_platform.messages.empty());
        QCOMPARE(m_window->FSubjectIds, (std::array<int, kSubjectSlots>{6, 19, 0, 0, 0}));
        QCOMPARE(Control<QListWidget>("AuthorsListBox")->count(), 2);
        QCOMPARE(Control<QListWidget>("TeachersListBox")->count(), 2);
    }

    void previewShowsThePassport() {
        Control<QPushButton>("Preview")->click();
        QVERIFY(m_platform.messages.empty());
        QCOMPARE(m_platform.openedDocuments,
                 QStringList{m_workingFolder + QLatin1String(kPreviewPageName)});
        const PageFacts page = ReadPage(ReadAll(m_workingFolder + QLatin1String(kPreviewPageName)));
        QCOMPARE(page.error, QString());
        QCOMPARE(page.heading, QStringLiteral("Прибор «Заря» & \"Луч\" <2013>"));
        QCOMPARE(page.picture.value(QStringLiteral("width")), QStringLiteral("300"));
        QCOMPARE(page.picture.value(QStringLiteral("height")), QStringLiteral("188"));
        QCOMPARE(page.picture.value(QStringLiteral("title")), QStringLiteral("Прибор в работе"));
        const QString source = page.picture.value(QStringLiteral("src"));
        QVERIFY(source.startsWith(QLatin1String("data:image/jpeg;base64,")));
        // The picture embedded in the page must be byte for byte the one in the working folder, so
        // both come from the same encoding.
        QCOMPARE(Base64DecodeToBytes(source.mid(23).toLatin1()),
                 ReadAll(m_workingFolder + QLatin1String(kPreviewPictureName)));
        // "Орлова" was typed with a blank on either side. Finding the full name with single blanks
        // shows that the last name was trimmed before the parts were joined.
        for (const QString& shown :
             {QStringLiteral("Электронный паспорт работы,"), QStringLiteral("Прибор в работе"),
              QStringLiteral("Литературное творчество; Лингвистика (русский и иностранные языки)"),
              QStringLiteral("2013 / 2014"), QStringLiteral("Орлова Анна Ивановна"),
              QStringLiteral("Ёжиков Пётр Львович"), QStringLiteral("Грачёв Олег Юрьевич"),
              QStringLiteral("Вторая строка: a < b & c > d."), QStringLiteral("Спасибо!")}) {
            QVERIFY2(page.text.contains(shown), qPrintable(shown));
        }
        QVERIFY(page.links.contains(QStringLiteral("mailto:zarya@school.example")));
    }

    void saveWritesTheReferenceFile() {
        // The picture is read before the save, because the working folder is expected to be empty
        // afterwards.
        const QByteArray picture = ReadAll(m_workingFolder + QLatin1String(kPreviewPictureName));
        QVERIFY(!picture.isEmpty());
        const QString path = m_saveDir.filePath(QStringLiteral("Прибор.ewz.xml"));
        m_platform.saveFileAnswers.push_back(path);
        Control<QPushButton>("SaveButton")->click();

        // The suggested name is the trimmed title made fit for a file name: each double quote
        // becomes two apostrophes and each angle bracket a hyphen, while « » and & stay.
        QCOMPARE(m_platform.saveFileRequests.back().fileName,
                 QStringLiteral("Прибор «Заря» & ''Луч'' -2013-"));
        // The earlier steps ended without messages, so the single one here comes from the save.
        QCOMPARE(m_platform.messages.size(), size_t(1));
        QCOMPARE(m_platform.messages[0].message.caption, QStringLiteral("Паспорт сохранен"));
        // The saved document gets its stylesheet beside it, in the folder the user chose.
        QCOMPARE(ReadAll(m_saveDir.filePath(QLatin1String(kPreviewStylesheetName))),
                 PreviewTemplateBytes());
        QVERIFY(QDir(m_workingFolder).isEmpty());

        // The picture's bytes depend on the JPEG library's release: checked apart from the rest.
        QByteArray saved = ReadAll(path);
        static const QRegularExpression source(
            QStringLiteral("src=\"data:image/jpeg;base64,([^\"]*)\""));
        const QRegularExpressionMatch match = source.match(QString::fromUtf8(saved));
        QVERIFY(match.hasMatch());
        // Two readings of the same attribute are needed. The parser's value has its character
        // references resolved and can be decoded; the expression's capture is the raw text, which
        // is what the replacement below must find in the file. As the picture is known not to be
        // empty, an empty capture fails here and never reaches that replacement.
        QCOMPARE(Base64DecodeToBytes(ImageSource(saved).toLatin1()), picture);
        saved.replace(match.captured(1).toUtf8(), "PICTURE");

        const QString referencePath =
            QStringLiteral(VELMORA_TEST_DATA_DIR "/commands/whole_passport.ewz.xml");
        const QByteArray reference = ReadAll(referencePath);
        if (saved != reference) {
            // The file kept for comparison already has PICTURE in place of the image data, just
            // like the reference, so the two can be compared directly.
            QFile actual(QStringLiteral(VELMORA_BINARY_DIR "/whole_passport.actual.ewz.xml"));
            if (actual.open(QIODevice::WriteOnly)) {
                actual.write(saved);
            }
            QFAIL(FirstDifference(reference, saved).constData());
        }
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(CommandsPassportTest)
#include "commands_passport_test.moc"
