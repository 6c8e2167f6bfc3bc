// The open command of the passport window: its button and shortcut, the dialog, the question
// before replacing input, the refusal of bad files that leaves the window as it was, and drops.
#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "Base64.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "PassportFixture.h"
#include "TestFiles.h"
#include "WorkingFolder.h"
#include "participants_fixture.h"
#include "passport_program.h"
#include "picture/PictureCodec.h"

namespace {

// Serves both as the stored time of the saved passport and as the window's fixed clock, so no
// result here depends on when the tests run.
constexpr qint64 kTime = 1384000000;
const QString kName = QStringLiteral("Имя");
const QString kPatronymic = QStringLiteral("Отчество");

// A passport as the program writes it: the plain one with the values these tests look for, two
// authors, sections 6 and 19 with languages.
PassportDocumentInput SavedPassport() {
    // Whatever is not set below keeps the fixture's value. The tests rely on that for the picture:
    // they expect it 40x30 with the caption "Подпись", though neither is set here.
    PassportDocumentInput input = PlainPassport();
    input.storedUnixTime = kTime;
    input.title = QStringLiteral("Прибор «Заря»");
    input.description = QStringLiteral("Строка 1\nСтрока 2");
    input.postIndex = QStringLiteral("150000");
    input.phone = QStringLiteral("+7");
    // A zero is an unused place. Two places are taken, so adding one more subject to the written
    // file makes three, the count that the "three main sections" row expects to be refused.
    input.subjectIds = {6, 19, 0, 0, 0};
    input.languages = {false, true, false, true, QStringLiteral("эсперанто")};
    // Two people, so the tests can tell which one is selected after opening: they expect the group
    // to say "Авторы (2)" and the fields to show the second, Ёжиков.
    input.authors = {
        Person(ValidId(2000011).toLatin1(), QStringLiteral("Орлова"), kName, kPatronymic),
        Person(ValidId(2000012).toLatin1(), QStringLiteral("Ёжиков"), kName, kPatronymic)};
    input.teachers = {
        Person(ValidId(3000021).toLatin1(), QStringLiteral("Соколова"), kName, kPatronymic)};
    return input;
}

// Everything of the window, texts and held records included, and the picture's pixels.
QStringList WholeStateOf(const PassportProgram& program) {
    // StateOf leaves out the texts of the fields because a saved document would show them. The
    // tests here compare the window without saving it, so the texts, the records and the pixels
    // are added below.
    QStringList state = StateOf(program);
    // findChildren goes through the whole tree below each root, pages that are not in front
    // included. Unlike StateOf, these loops do not skip widgets that belong to another window, so
    // a control may be listed more than once; that does no harm, as both sides of a comparison are
    // built the same way.
    for (const QWidget* root :
         std::initializer_list<const QWidget*>{program.window.get(), program.subjects}) {
        for (const QLineEdit* edit : root->findChildren<QLineEdit*>()) {
            // The object name goes in front so that a failed comparison tells which control
            // changed.
            state << edit->objectName() + QLatin1Char('=') + edit->text();
        }
        for (const QPlainTextEdit* memo : root->findChildren<QPlainTextEdit*>()) {
            state << memo->objectName() + QLatin1Char('=') + memo->toPlainText();
        }
    }
    // Both groups are copied into vectors so that one loop can walk them. Unused records are
    // included, so a leftover in one of them also shows as a difference.
    for (const auto& records : {std::vector<ParticipantRecord>(program.window->FAuthors.begin(),
                                                               program.window->FAuthors.end()),
                                std::vector<ParticipantRecord>(program.window->FTeachers.begin(),
                                                               program.window->FTeachers.end())}) {
        for (const ParticipantRecord& record : records) {
            // The records are compared as raw bytes. Hex is plain ASCII, so fromLatin1 loses
            // nothing whatever encoding the names are in, and the separators keep text from moving
            // unnoticed between neighbouring parts.
            state << QString::fromLatin1(
                (record.id + '|' + record.surname + '|' + record.name + '|' + record.patronymic)
                    .toHex());
        }
    }
    const QImage picture = program.Control<QLabel>("WorkImg")->pixmap().toImage();
    // A hash stands for the pixels to keep the list short. A label without a picture gives a null
    // image of zero bytes, which still adds an entry, so the lists stay aligned.
    state << QString::number(qHashBits(picture.constBits(), std::size_t(picture.sizeInBytes())));
    return state;
}

// Sends a drag of one file and its drop as the toolkit would; whether the drop was taken.
bool Drop(QWidget* target, const QString& path, QPoint position = {5, 5}) {
    // The events keep just a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    // The path is offered both as a URL and as text. A text field would accept the text by itself,
    // so the window has to step in before the field inserts the file name.
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(path);
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent through QApplication because it does the routing of a real drag: an enter that the
    // target does not accept is offered to its parents in turn, and the drop then goes to the
    // widget that accepted.
    QApplication::sendEvent(target, &enter);
    // Drag events start out ignored, so this is true only if some widget accepted. After a refused
    // enter the toolkit delivers no drop, and neither does this helper.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The window acts on a drop once the drop has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Read after the posted calls have run, so when the caller gets the answer the passport or
    // picture has already been handled, question included.
    return drop.isAccepted();
}

}  // namespace

// Each test gets a new window and platform from init, while the temporary folder and the files in
// it are shared by the whole run. A test therefore writes the files it needs itself and does not
// count on what another one left.
class OpenCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Set once for the run and passed to each new program as its preview folder. The working copy
    // of the picture lies here, and tests compare that file as well as the window.
    QString m_workingFolder;
    std::unique_ptr<PassportProgram> m_program;

    // Just builds the path and does not check that anything is there, which the tests for missing
    // files and folders make use of.
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }
    // Returns the full path so that writing a file and opening it fit in one expression.
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteAll(FilePath(name), bytes);
        return FilePath(name);
    }
    ScriptedPlatform& Platform() { return m_program->platform; }
    // The default type serves tests that need nothing beyond QWidget, such as the geometry of a
    // button.
    template <typename T = QWidget>
    T* Control(const char* name) {
        return m_program->Control<T>(name);
    }
    // The answer must be queued before the click, because the click runs the whole command, dialog
    // included, before it returns. If the window holds input, the question takes its answer from
    // messageAnswers, which the caller fills first; with none queued the default button counts.
    void Open(const QString& path) {
        Platform().passportFileAnswers.push_back(path);
        Control<QPushButton>("OpenButton")->click();
    }
    // Some input of every kind: a text, a section, an author, a picture.
    void FillSome() {
        Control<QLineEdit>("title")->setText(QStringLiteral("Своя работа"));
        // Written straight into the window's ids, without going through the section dialog.
        m_program->window->FSubjectIds[0] = 8;
        // The script must be waiting before the click, since the identifier dialog is modal and
        // the click returns only after it closes.
        Platform().modalScripts.push_back(TypeAndConfirm(ValidId(4000001)));
        Control<QPushButton>("AuthorAdd")->click();
        Control<QLineEdit>("AuthorsLastname")->setText(QStringLiteral("Свой"));
        Platform().openFileAnswers.push_back(Write(QStringLiteral("own.jpg"), FixtureJpeg(20, 20)));
        Control<QPushButton>("AddImg")->click();
        // AddImg is disabled while a picture is held, so this shows the picture was taken. A
        // failed QVERIFY in a helper leaves just the helper; the calling test goes on, though it
        // is already marked as failed.
        QVERIFY(!Control<QPushButton>("AddImg")->isEnabled());
        // Tests that call this count messages afterwards, so filling must not produce one of its
        // own.
        QVERIFY(Platform().messages.empty());
    }

private Q_SLOTS:
    void initTestCase() { m_workingFolder = PreviewFolderIn(m_folder.path()); }
    void init() { m_program = std::make_unique<PassportProgram>(m_workingFolder, kTime); }
    // QtTest calls this after a failed test too, so the window is gone before init builds the next
    // one.
    void cleanup() { m_program.reset(); }

    void buttonStandsBeforePreviewInTheBottomRow() {
        auto* open = Control<QPushButton>("OpenButton");
        QCOMPARE(open->text(), QStringLiteral("Открыть…"));
        // The three buttons share the top edge 471 and the height 25 and stand 11 pixels apart:
        // 446 + 106 + 11 = 563, and 563 + 106 + 11 = 680. Changing one width means moving its
        // neighbours.
        QCOMPARE(open->geometry(), QRect(446, 471, 106, 25));
        QCOMPARE(Control("Preview")->geometry(), QRect(563, 471, 106, 25));
        QCOMPARE(Control("SaveButton")->geometry(), QRect(680, 471, 99, 25));
        QVERIFY(!open->geometry().intersects(Control("SectionsTabs")->geometry()));
    }

    void dialogStartsWhereAPassportWasLastSavedOrOpened() {
        const QString saved =
            Write(QStringLiteral("saved.ewz.xml"), PassportFileBytes(SavedPassport()));
        const QStringList before = WholeStateOf(*m_program);
        // No file answer is queued, which the scripted platform treats as a cancelled dialog. The
        // request is recorded all the same.
        Control<QPushButton>("OpenButton")->click();  // cancelled
        QCOMPARE(WholeStateOf(*m_program), before);
        QCOMPARE(Platform().passportFileRequests.size(), std::size_t(1));
        const Platform::OpenPassportRequest& request = Platform().passportFileRequests[0];
        QCOMPARE(request.title, QStringLiteral("Открытие файла паспорта работы"));
        QCOMPARE(request.filter, QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"));
        // Nothing has been opened or saved in this run yet, so the request names no starting
        // folder.
        QCOMPARE(request.folder, QString());

        // The copy goes one level down so that its folder differs from the one that holds the
        // first file; otherwise the checks below could not tell which of them was remembered.
        QDir(m_folder.path()).mkdir(QStringLiteral("sub"));
        const QString other = FilePath(QStringLiteral("sub/other.ewz.xml"));
        QVERIFY(QFile::copy(saved, other));
        Open(other);
        QCOMPARE(Control<QLineEdit>("title")->text(), QStringLiteral("Прибор «Заря»"));
        // Cancelled again; this click serves to record the folder with which the next dialog would
        // start.
        Control<QPushButton>("OpenButton")->click();
        QCOMPARE(Platform().passportFileRequests.back().folder, QFileInfo(other).absolutePath());

        // Saving goes back to the upper folder, so the remembered folder has to change from "sub"
        // once more. The saved file lies beside the first one, which is why that file's folder is
        // the expected value below.
        Platform().saveFileAnswers.push_back(FilePath(QStringLiteral("again.ewz.xml")));
        Control<QPushButton>("SaveButton")->click();
        QVERIFY(QFile::exists(FilePath(QStringLiteral("again.ewz.xml"))));
        Control<QPushButton>("OpenButton")->click();
        QCOMPARE(Platform().passportFileRequests.back().folder, QFileInfo(saved).absolutePath());
    }

    void ctrlOOpensTheDialog() {
        m_program->window->show();
        // Qt delivers shortcuts to the active window, so the key would be lost if it were sent
        // earlier.
        QVERIFY(QTest::qWaitForWindowActive(m_program->window.get()));
        // The key goes to a text field, where a user's focus usually is: the shortcut has to work
        // from there and not be swallowed by the field.
        QTest::keyClick(Control("title"), Qt::Key_O, Qt::ControlModifier);
        // Exactly one request also rules out the command running twice for one key press.
        QCOMPARE(Platform().passportFileRequests.size(), std::size_t(1));
    }

    void opensIntoAFreshWindowWithoutAsking() {
        Open(Write(QStringLiteral("a.ewz.xml"), PassportFileBytes(SavedPassport())));
        // A fresh window counts as empty, so there is nothing to lose and no question is asked.
        QVERIFY(Platform().messages.empty());
        QCOMPARE(Control<QLabel>("subj1")->text(), QStringLiteral("Лингвистика"));
        QCOMPARE(Control<QLabel>("subj2")->text(), QStringLiteral("Литературное творчество"));
        QCOMPARE(Control<QGroupBox>("AuthorsGroup")->title(), QStringLiteral("Авторы (2)"));
        // The last author of the file is the one selected and shown after opening, the same as
        // after adding people by hand.
        QCOMPARE(Control<QLineEdit>("AuthorsLastname")->text(), QStringLiteral("Ёжиков"));
        QCOMPARE(Control<QComboBox>("LeaderID")->currentIndex(), 0);
        QVERIFY(!Control<QPushButton>("AddImg")->isEnabled());
        QCOMPARE(Control<QLabel>("WorkImg")->size(), QSize(40, 30));
        QCOMPARE(Control<QLineEdit>("WorkImgSign")->text(), QStringLiteral("Подпись"));
        // Opening also replaces the working copy of the picture on disk with the decoded bytes of
        // the passport, byte for byte and not encoded anew.
        QCOMPARE(ReadAll(m_workingFolder + QLatin1String(kPreviewPictureName)),
                 Base64DecodeToBytes(SavedPassport().pictureBase64.toLatin1()));
        QCOMPARE(m_program->subjects->CurrentLanguages(), SavedPassport().languages);
    }

    // One row for each kind of input. Every row fills in a single thing, so a kind that the
    // emptiness check forgets fails under its own name.
    void asksBeforeReplacingInput_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("a text") << "text";
        QTest::newRow("a note") << "note";
        QTest::newRow("a section") << "section";
        QTest::newRow("an author") << "author";
        QTest::newRow("a picture") << "picture";
    }

    void asksBeforeReplacingInput() {
        QFETCH(QString, input);
        if (input == QLatin1String("text")) {
            // A single space counts as input: the check must not trim, or something typed would be
            // replaced without a question.
            Control<QLineEdit>("public_phone")->setText(QStringLiteral(" "));
        } else if (input == QLatin1String("note")) {
            Control<QPlainTextEdit>("Notes")->setPlainText(QStringLiteral("x"));
        } else if (input == QLatin1String("section")) {
            // Set without the dialog, so the question has to come from the held ids and not from
            // what a label says.
            m_program->window->FSubjectIds[0] = 3;
        } else if (input == QLatin1String("author")) {
            Platform().modalScripts.push_back(TypeAndConfirm(ValidId(4000001)));
            Control<QPushButton>("AuthorAdd")->click();
        } else {
            Platform().openFileAnswers.push_back(
                Write(QStringLiteral("own.jpg"), FixtureJpeg(20, 20)));
            Control<QPushButton>("AddImg")->click();
        }
        // Taken after the input and before opening, so the comparison below covers the whole
        // refused attempt.
        const QStringList before = WholeStateOf(*m_program);
        const QString path = Write(QStringLiteral("a.ewz.xml"), PassportFileBytes(SavedPassport()));
        Open(path);  // the box's default: "Нет"
        // The messages add up over the test: one after this attempt and two after the next, which
        // means one question per opening and no other message.
        QCOMPARE(Platform().messages.size(), std::size_t(1));
        const Platform::Message& question = Platform().messages[0].message;
        QCOMPARE(question.text, QStringLiteral("Заменить введенные данные содержимым файла?"));
        QCOMPARE(question.caption, QStringLiteral("Открытие файла паспорта работы"));
        QCOMPARE(question.icon, Platform::Icon::Question);
        QCOMPARE(question.buttons, Platform::Buttons::YesNo);
        // "Нет" is the default, so a hasty Enter keeps the typed data.
        QCOMPARE(question.defaultButton, Platform::Answer::No);
        QCOMPARE(WholeStateOf(*m_program), before);

        Platform().messageAnswers.push_back(Platform::Answer::Yes);
        Open(path);
        QCOMPARE(Platform().messages.size(), std::size_t(2));
        QCOMPARE(Control<QLineEdit>("title")->text(), QStringLiteral("Прибор «Заря»"));
        // The space typed in the first row must give way to the file's phone and not be kept or
        // joined to it.
        QCOMPARE(Control<QLineEdit>("public_phone")->text(), QStringLiteral("+7"));
        QCOMPARE(m_program->window->FSubjectIds, SavedPassport().subjectIds);
    }

    void replacesEveryPartOfFilledWindow() {
        FillSome();
        // Every part that FillSome filled is missing from this file. A loader that only sets what
        // it finds would leave the old author or picture standing, and the checks below would see
        // it.
        PassportDocumentInput empty;  // no picture, no people, no sections
        empty.schoolYearId = kSchoolYear2013Id;
        empty.title = QStringLiteral("Другая");
        Platform().messageAnswers.push_back(Platform::Answer::Yes);
        Open(Write(QStringLiteral("empty.ewz.xml"), PassportFileBytes(empty)));
        QVERIFY(Control<QPushButton>("AddImg")->isEnabled());
        // 300x300 is the label's size without a picture. The own picture was 20x20, so the label
        // has to grow back.
        QCOMPARE(Control<QLabel>("WorkImg")->size(), QSize(300, 300));
        QCOMPARE(Control<QLineEdit>("ImgBase64")->text(), QString());
        QCOMPARE(Control<QListWidget>("AuthorsListBox")->count(), 0);
        QCOMPARE(Control<QLineEdit>("AuthorsLastname")->text(), QString());
        QVERIFY(Control<QLineEdit>("AuthorsLastname")->isReadOnly());
        // The record itself has to be blank as well as the fields, or the removed author could
        // come back with a later save.
        QCOMPARE(m_program->window->FAuthors[0], ParticipantRecord{});
        QCOMPARE(Control<QLabel>("subj1")->text(), QStringLiteral("[ Раздел не задан ]"));
        // Read through the same gathering that makes the document, so it shows what a save would
        // now contain.
        QCOMPARE(m_program->window->GatherDocumentInput().title, QStringLiteral("Другая"));
    }

    // Each row gives the bytes of a file and the pieces of text that its error message must
    // contain. Most rows change one spot of a good passport, so the refusal can be put down to
    // that spot.
    void refusesBadFilesAndLeavesTheWindowAsItWas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("message");
        const QByteArray good = PassportFileBytes(SavedPassport());
        // The passport from its root element on. Rows that need their own prologue, such as one
        // with a DOCTYPE, put it in front of this.
        const QByteArray body = good.mid(good.indexOf("<velmora>"));
        QTest::newRow("not XML") << QByteArray("просто текст")
                                 << QStringList{QStringLiteral("нет разметки XML")};
        QTest::newRow("billion laughs")
            << QByteArray(
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE velmora [\n<!ENTITY a \"aaaaaaaa\">\n"
                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c "
                   "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n<!ENTITY d "
                   "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n<velmora>&d;</velmora>")
            << QStringList{QStringLiteral("Строка 2"), QStringLiteral("DOCTYPE")};
        // The phone refers to an entity that stands for a local file. The DOCTYPE alone must cause
        // the refusal, so the content of that file never reaches the field.
        QTest::newRow("external entity to a local file")
            << QByteArray(
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE velmora [<!ENTITY x SYSTEM "
                   "\"file:///etc/hostname\">]>\n") +
                   Replaced(body, "<phone>+7", "<phone>&x;+7")
            << QStringList{QStringLiteral("DOCTYPE")};
        QTest::newRow("another program's XML")
            << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>")
            << QStringList{QStringLiteral("элемент «html»"), QStringLiteral("«velmora»")};
        // Keeps the first seven digits, 2000011, and ends in 00 instead of the right check digits.
        // The message must give both the attribute and the value, so the user can find the place.
        QTest::newRow("wrong check digits")
            << Replaced(good, ValidId(2000011).toLatin1(), "200-001-100")
            << QStringList{QStringLiteral("атрибут «p_id_full»"), QStringLiteral("«200-001-100»"),
                           QStringLiteral("контрольные цифры")};
        // The saved passport already has sections 6 and 19, so 20 makes three.
        QTest::newRow("three main sections")
            << Replaced(good, "<subject sb_id=\"19\"/>",
                        "<subject sb_id=\"19\"/><subject sb_id=\"20\"/>")
            << QStringList{QStringLiteral("элемент «subjects»"), QStringLiteral("разделов 3")};
        // 13 characters where 10 are allowed. The file is refused and the value is not cut to fit.
        QTest::newRow("field past its limit")
            << Replaced(good, "<postal_code>150000", "<postal_code>1500001234567")
            << QStringList{QStringLiteral("элемент «postal_code»"),
                           QStringLiteral("«1500001234567»"), QStringLiteral("не больше 10")};
        // Eight more characters in front of the picture's base64 are two whole groups, or six
        // bytes. The rest still decodes as before, but the picture no longer begins like a JPEG,
        // whatever the data URL claims.
        QTest::newRow("picture that is not a JPEG")
            << Replaced(good, "data:image/jpeg;base64,", "data:image/jpeg;base64,R0lGODlh")
            << QStringList{QStringLiteral("элемент «img», атрибут «src»"),
                           QStringLiteral("не является изображением JPEG")};
        // Skips three bytes, the length of a UTF-8 byte-order mark, because the next row puts the
        // two-byte UTF-16 mark in front instead.
        const QString text = QString::fromUtf8(good.mid(3));
        QTest::newRow("UTF-16 with a byte-order mark")
            << QByteArray("\xFF\xFE", 2) +
                   QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
            << QStringList{QStringLiteral("Строка 1"), QStringLiteral("не в кодировке UTF-8")};
        // The length is given because the zero byte would otherwise end the literal at once and
        // add nothing. A reader that stops at the zero would take the passport for complete.
        QTest::newRow("garbage after a zero byte")
            << good + QByteArray("\0<x/>", 5)
            << QStringList{QStringLiteral("после конца паспорта есть посторонние данные")};
        // Empty bytes tell the test to make a file of that size itself, which keeps 100 MB out of
        // the table.
        QTest::newRow("100 MB") << QByteArray() << QStringList{QStringLiteral("байт")};
    }

    void refusesBadFilesAndLeavesTheWindowAsItWas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, message);
        // The window is filled although no answer to the question is queued: a bad file must be
        // refused before the user is asked to give up the input.
        FillSome();
        const QStringList before = WholeStateOf(*m_program);
        const QString picture = m_workingFolder + QLatin1String(kPreviewPictureName);
        const QByteArray workingPicture = ReadAll(picture);
        const QString path = Write(QStringLiteral("bad.ewz.xml"), bytes);
        // The resize sets the length without passing 100 MB through memory. The file object closes
        // at the end of this block, before the window opens the same path.
        if (bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(100 * 1024 * 1024));
        }
        Open(path);
        // One message in all, the error: neither the question nor a second error may appear.
        QCOMPARE(Platform().messages.size(), std::size_t(1));
        const Platform::Message& shown = Platform().messages[0].message;
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        QCOMPARE(shown.icon, Platform::Icon::Error);
        // The path is compared with the separators of the platform, as the message shows it to the
        // user.
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(path)), qPrintable(shown.text));
        for (const QString& part : message) {
            QVERIFY2(shown.text.contains(part), qPrintable(shown.text));
        }
        QCOMPARE(WholeStateOf(*m_program), before);
        // The working picture on disk has to survive too. The window could look unchanged while
        // the file behind it had already been replaced.
        QCOMPARE(ReadAll(picture), workingPicture);
    }

    void unreadableFileIsNamedAndChangesNothing() {
        FillSome();
        const QStringList before = WholeStateOf(*m_program);
        // A folder exists but cannot be read as a file, which is a different failure from the
        // missing file below. Both must end in one error each, with no question.
        Open(m_folder.path());
        Open(FilePath(QStringLiteral("missing.ewz.xml")));
        QCOMPARE(Platform().messages.size(), std::size_t(2));
        QVERIFY(Platform().messages[0].message.text.contains(
            QDir::toNativeSeparators(m_folder.path())));
        QVERIFY(Platform().messages[1].message.text.contains(QStringLiteral("missing.ewz.xml")));
        QCOMPARE(WholeStateOf(*m_program), before);
    }

    void unwritableWorkingFolderChangesNothing() {
        FillSome();
        const QStringList before = WholeStateOf(*m_program);
        // Changed after the window was built, so the opening meets the bad folder while everything
        // before it, the own picture included, worked normally.
        Platform().previewFolder = FilePath(QStringLiteral("no/such/folder/"));
        // The passport itself is good, so the question comes first and has to be answered before
        // the write of the picture can fail.
        Platform().messageAnswers.push_back(Platform::Answer::Yes);
        Open(Write(QStringLiteral("a.ewz.xml"), PassportFileBytes(SavedPassport())));
        QCOMPARE(Platform().messages.size(), std::size_t(2));  // the question, then the error
        QCOMPARE(Platform().messages[1].message.caption,
                 QStringLiteral("Электронный паспорт работы"));
        // Opening is all or nothing: even after "Да", a picture that cannot be written must not
        // leave the window with half of the new passport.
        QCOMPARE(WholeStateOf(*m_program), before);
    }

    void dropsAPassportAnywhereAndAPictureOnThePicturePage() {
        m_program->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_program->window.get()));
        const QString passport =
            Write(QStringLiteral("d.ewz.xml"), PassportFileBytes(SavedPassport()));
        const QString jpeg = Write(QStringLiteral("d.jpg"), FixtureJpeg(50, 60));
        auto* title = Control<QLineEdit>("title");

        // A picture is taken only on the picture page.
        const QPoint onPage(100, 100);
        // Another page is in front, so the picture is refused although the same drop at the same
        // point is taken below.
        QVERIFY(!Drop(m_program->window.get(), jpeg, onPage));
        QVERIFY(Control<QPushButton>("AddImg")->isEnabled());
        auto* tabs = Control<QTabWidget>("SectionsTabs");
        tabs->setCurrentWidget(Control("PictureTSh"));
        QVERIFY(Drop(m_program->window.get(), jpeg, onPage));
        QVERIFY(!Control<QPushButton>("AddImg")->isEnabled());
        QCOMPARE(Control<QLabel>("WorkImg")->size(), QSize(50, 60));
        // Replacing a picture by a drop is not offered: AddImg is disabled while one is held, and
        // the drop follows the same rule.
        QVERIFY(!Drop(m_program->window.get(), jpeg, onPage));  // one is there already

        // A passport is taken anywhere, also on an edit that would take the file's name as text.
        tabs->setCurrentIndex(0);
        // The dropped picture counts as input, so the passport brings up the question. It is also
        // the first message here, which shows that the picture drops before it were silent.
        Platform().messageAnswers.push_back(Platform::Answer::Yes);
        QVERIFY(Drop(title, passport));
        QCOMPARE(title->text(), QStringLiteral("Прибор «Заря»"));
        QCOMPARE(Platform().messages.size(), std::size_t(1));
        // A memo takes drops on its viewport.
        auto* description = Control<QPlainTextEdit>("description");
        // Different text, so the comparison below proves that the second drop loaded the passport
        // again and did not insert the file's path.
        description->setPlainText(QStringLiteral("своё"));
        Platform().messageAnswers.push_back(Platform::Answer::Yes);
        QVERIFY(Drop(description->viewport(), passport));
        QCOMPARE(description->toPlainText(), QStringLiteral("Строка 1\nСтрока 2"));
        // Inside the button row, which spans 471 to 495 in height, and left of the first button at
        // 446. This is window background, where a passport would be welcome but a text file is
        // not.
        const QPoint bottomRow(300, 480);
        QVERIFY(!Drop(m_program->window.get(), Write(QStringLiteral("notes.txt"), "x"), bottomRow));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(OpenCommandTest)
#include "open_command_test.moc"
