// Save, open in a fresh program, save again: the same bytes but for "stored", for passports made
// through the window's own handlers over every section choice the dialog allows, every count of
// authors and teachers with each invoice choice, pictures with and without a caption, and texts
// at their limits made of what the writer treats specially.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "FieldLimits.h"
#include "TestFiles.h"
#include "TypeText.h"
#include "WorkingFolder.h"
#include "XmlChecks.h"
#include "participants_fixture.h"
#include "passport_program.h"
#include "picture/PictureCodec.h"
#include "subject_clicks.h"

namespace {

// The clocks given to the first and the second program. They have to differ, or the stamp in the
// second file would not show which program wrote it.
constexpr qint64 kFirstTime = 1384000000;
// RoundTrip repeats this number inside the text it searches for, so the two change together.
constexpr qint64 kSecondTime = 1400000000;

// A choice the section dialog allows: up to two main sections, the additional ones beside a main
// one, and with linguistics at least one language.
struct SectionChoice {
    // Distinct box numbers from 1 to 21 in ascending order; 6 is the one that brings languages
    // with it.
    QList<int> mains;
    QList<int> languages;  // 25 to 28 ("другое")
    // Some of 22 and 24, and empty whenever mains is empty.
    QList<int> additional;
};

// Combines every main set with its language sets and additional sets. The 21 main sets holding 6
// give 15 * 4 choices each, 1260 together; the other 210 non-empty ones give 4 each, 840; the
// empty one gives 1. That makes 2101, a total participantsPicturesAndTexts relies on. The empty
// choice comes first.
std::vector<SectionChoice> AllSectionChoices() {
    std::vector<QList<int>> mainSets{{}};
    for (int a = 1; a <= 21; ++a) {
        mainSets.push_back({a});
        // Starting above a yields each pair once: {3, 5} appears and {5, 3} does not.
        for (int b = a + 1; b <= 21; ++b) {
            mainSets.push_back({a, b});
        }
    }
    std::vector<SectionChoice> choices;
    for (const QList<int>& mains : mainSets) {
        std::vector<QList<int>> languageSets{{}};
        if (mains.contains(6)) {
            // With 6 chosen an empty language set is not allowed, so the default one goes before
            // the masks are added.
            languageSets.clear();
            // Each mask from 1 to 15 is one non-empty subset of the four languages: mask 5 has
            // bits 0 and 2 set and gives {25, 27}.
            for (int mask = 1; mask < 16; ++mask) {
                QList<int> set;
                for (int bit = 0; bit < 4; ++bit) {
                    if (mask & (1 << bit)) {
                        set << 25 + bit;
                    }
                }
                languageSets.push_back(set);
            }
        }
        // The double braces make a list of one empty set, so the inner loop still runs once. An
        // empty list would drop the choice altogether.
        const std::vector<QList<int>> additionalSets =
            mains.isEmpty() ? std::vector<QList<int>>{{}}
                            : std::vector<QList<int>>{{}, {22}, {24}, {22, 24}};
        for (const QList<int>& languages : languageSets) {
            for (const QList<int>& additional : additionalSets) {
                choices.push_back({mains, languages, additional});
            }
        }
    }
    return choices;
}

// Pieces of text that the writer escapes, references, trims, drops or counts specially.
QStringList SpecialPieces(bool lineBreaks) {
    // The emoji takes two UTF-16 units. "&amp;" is text that already looks escaped and has to come
    // back as those five characters, not as "&".
    QStringList pieces{QStringLiteral("&"),     QStringLiteral("<"),      QStringLiteral(">"),
                       QStringLiteral("\""),    QStringLiteral("'"),      QStringLiteral("]]>"),
                       QStringLiteral("\t"),    QStringLiteral(" "),      QStringLiteral("\u00A0"),
                       QStringLiteral("ёЁ«»№"), QStringLiteral("😀"),      QStringLiteral("&amp;"),
                       QStringLiteral("\x01"),  QStringLiteral("\uFFFE"), QStringLiteral("Слово ")};
    if (lineBreaks) {
        pieces << QStringLiteral("\n");
    } else {
        // A one-line edit holds pasted line breaks too.
        pieces << QStringLiteral("\r\n") << QStringLiteral("\r") << QStringLiteral("\n");
    }
    return pieces;
}

// Text of exactly length characters as its control counts them (a memo's line break counts two),
// starting and ending with a blank.
QString Filler(const QStringList& pieces, int length, int seed, bool memo) {
    // Sizes are in UTF-16 units. For a memo, a blank, a line break and a blank have size 3 and
    // count 4.
    const auto counted = [memo](const QString& text) {
        return int(text.size() + (memo ? text.count(QLatin1Char('\n')) : 0));
    };
    // There is no room for two blanks here: length 0 gives an empty text and length 1 a single
    // blank.
    if (length < 2) {
        return QString(length, QLatin1Char(' '));
    }
    QString text = QStringLiteral(" ");
    // Takes the pieces in turn from index seed, wrapping round, and stops one short of length to
    // leave room for the last blank. Length 5 and seed 0 over SpecialPieces give a blank, "&<>"
    // and a blank. A negative seed would give a negative index.
    for (int k = 0; counted(text) < length - 1; ++k) {
        const QString& piece = pieces[(seed + k) % pieces.size()];
        // A piece goes in whole or not at all, so an emoji is never cut in half. One that does not
        // fit gives way to a letter that counts one, which is why the loop always reaches length -
        // 1 exactly.
        text += counted(text) + counted(piece) <= length - 1 ? piece : QStringLiteral("я");
    }
    return text.left(length - 1) + QLatin1Char(' ');
}

// One passport to make. The picture and caption numbers are indexes into m_pictures and into the
// captions of AddPicture, so they must stay within 0 to 2 and 0 to 3.
struct Case {
    SectionChoice sections;
    int authors = 0;
    int teachers = 0;
    // Row to choose in LeaderID; -1 leaves the box as the program set it.
    int leader = -1;
    int picture = 0;  // 0 none, 1 a small one, 2 a large progressive one
    int caption = 0;  // 0 none, 1 special characters, 2 blanks only, 3 at its limit
    bool atLimits = false;
    // Varies the order of the pieces, the short lengths and the identifiers from case to case. It
    // must not be negative, because it is used with %.
    int seed = 0;
};

// Fills three bytes per pixel with a repeatable pattern. i * 13 alone would recur every 256 bytes;
// i / 997 shifts it by one every 997 bytes, so byte 997 is 162 and not 161.
QByteArray SourceJpeg(int width, int height, bool progressive) {
    RgbPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<unsigned char>((i * 13 + i / 997) & 0xFF);
    }
    return EncodePictureJpeg(picture, progressive);
}

}  // namespace

class OpenRoundTripTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_workingFolder;
    // Indexed by Case::picture. Entry 0 stays empty, and AddPicture returns before it would use
    // it.
    QString m_pictures[3];
    int m_saved = 0;
    int m_previewed = 0;
    // Set by Write when it tries the save, and read by the callers to send the second write the
    // same way. A write with saveFirst false leaves it alone.
    bool m_lastWriteSaved = false;

    void FillTexts(PassportProgram& program, const Case& c) {
        const QStringList oneLine = SpecialPieces(false);
        const QStringList memo = SpecialPieces(true);
        const struct {
            const char* name;
            int limit;
        } edits[] = {{"title", kTitleLimit},
                     {"tech_request", kTechRequestLimit},
                     {"public_post_index", kPostIndexLimit},
                     {"public_post_address", kPostAddressLimit},
                     {"public_phone", kPhoneLimit},
                     {"public_email", kEmailLimit}};
        for (const auto& [name, limit] : edits) {
            auto* edit = program.Control<QLineEdit>(name);
            // Short texts have 0 to 22 characters depending on the seed, so an edit can also stay
            // empty; min matters for an edit whose limit is lower than that.
            const int length = c.atLimits ? limit : std::min(limit, (c.seed * 7 + limit) % 23);
            // Pasted, as the user would put such text in.
            edit->insert(Filler(oneLine, length, c.seed, false));
            // Fails if the edit cut or refused a part, since the case would then not test the
            // length it claims to.
            QCOMPARE(edit->text().size(), qsizetype(length));
        }
        const struct {
            const char* name;
            int limit;
        } memos[] = {{"description", kMemoLimit}, {"manual", kMemoLimit}, {"Notes", kNotesLimit}};
        for (const auto& [name, limit] : memos) {
            // Short memo texts count 0 to 36 characters, each line break as two.
            const int length = c.atLimits ? limit : (c.seed * 11 + limit) % 37;
            program.Control<QPlainTextEdit>(name)->setPlainText(Filler(memo, length, c.seed, true));
        }
    }

    // Clicks the previous choice away (additional sections, languages, main sections) and the new
    // one in, then "Выбрать".
    void ChooseSections(PassportProgram& program, const SectionChoice& choice, const Case& c,
                        const SectionChoice& previous = {}) {
        // Queued before Button3 is clicked, because the script has to be there when the dialog
        // opens. It captures by value and so does not depend on the caller's objects.
        program.platform.modalScripts.push_back([choice, previous, c](QDialog& dialog) {
            // Additional boxes go first on the way out and last on the way in, as they are allowed
            // only beside a main section. Going from {1, 6}, {25}, {22} to {6, 8}, {28}, {24}
            // clicks 22, 25, 1 and then 8, 28, 24.
            QList<int> clicks = previous.additional;
            clicks << previous.languages;
            for (int id : previous.mains) {
                // 6 is never clicked itself: a choice that holds it also lists languages, and
                // their boxes are clicked instead.
                if (id != 6) {
                    clicks << id;
                }
            }
            for (int id : choice.mains) {
                if (id != 6) {
                    clicks << id;
                }
            }
            clicks << choice.languages << choice.additional;
            // The result is 0 or the number of the box that failed. qFatal ends the whole run, as
            // a return from here would leave only the script.
            if (const int failed = ClickSubjectBoxes(dialog, clicks); failed != 0) {
                qFatal("section box %d cannot be clicked", failed);
            }
            if (choice.languages.contains(28)) {
                auto* other =
                    dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
                other->insert(Filler(SpecialPieces(false), c.atLimits ? 50 : 9, c.seed, false));
            }
            dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            return dialog.result();
        });
        program.Control<QPushButton>("Button3")->click();
    }

    void AddPeople(PassportProgram& program, const Case& c) {
        const QStringList namePieces{
            QStringLiteral("&"),   QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("\""),
            QStringLiteral("ё«»"), QStringLiteral(" "), QStringLiteral("Ан"), QStringLiteral("😀")};
        const struct {
            const char* add;
            const char* names[3];
            int count;
            // First of a run of consecutive identifier bodies. The two lists start a million
            // apart, so an author's identifier does not turn up among the teachers of the same
            // case, where the program would refuse it.
            int firstBody;
        } lists[] = {{"AuthorAdd",
                      {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic"},
                      c.authors,
                      2000000 + c.seed * 13},
                     {"TeacherAdd",
                      {"TeachersLastname", "TeachersName", "TeachersPatronymic"},
                      c.teachers,
                      3000000 + c.seed * 3}};
        for (const auto& list : lists) {
            for (int i = 0; i < list.count; ++i) {
                // One script for each click. The added entry becomes the selected one, so the
                // names inserted next belong to it.
                program.platform.modalScripts.push_back(
                    TypeAndConfirm(ValidId(list.firstBody + i)));
                program.Control<QPushButton>(list.add)->click();
                for (int field = 0; field < 3; ++field) {
                    // Short names have 0 to 11 characters. The edit can end up holding fewer than
                    // were inserted, because an emoji of two units turns into a single "?".
                    const int length = c.atLimits ? 50 : (i + field + c.seed) % 12;
                    program.Control<QLineEdit>(list.names[field])
                        ->insert(Filler(namePieces, length, c.seed + i + field, false));
                }
            }
        }
        if (c.leader >= 0) {
            program.Control<QComboBox>("LeaderID")->setCurrentIndex(c.leader);
        }
    }

    void AddPicture(PassportProgram& program, const Case& c) {
        if (c.picture == 0) {
            return;
        }
        program.platform.openFileAnswers.push_back(m_pictures[c.picture]);
        program.Control<QPushButton>("AddImg")->click();
        // The button is disabled once a picture is held, so this shows that the file was accepted
        // before a caption is entered.
        QVERIFY(!program.Control<QPushButton>("AddImg")->isEnabled());
        // Indexed by Case::caption. The last one has 32767 characters, the most a QLineEdit takes
        // unless it is told otherwise.
        const QString captions[] = {
            QString(), QStringLiteral("  Подпись & <знаки> \"кавычки\"\t]]> "),
            QStringLiteral("   "), Filler(SpecialPieces(false), 32767, c.seed, false)};
        program.Control<QLineEdit>("WorkImgSign")->insert(captions[c.caption]);
    }

    // The passport written by the save command when it may save, else by the preview; the second
    // write of a round trip takes the way the first took.
    QByteArray Write(PassportProgram& program, const QString& name, bool saveFirst = true) {
        const QString path = m_folder.filePath(name);
        // With the old file gone, the file can exist below only if this click saved it.
        // everySectionChoice reuses its names, and a file from an earlier turn would otherwise
        // pass for a new save.
        QFile::remove(path);
        if (saveFirst) {
            program.platform.saveFileAnswers.push_back(path);
            program.Control<QPushButton>("SaveButton")->click();
            m_lastWriteSaved = QFile::exists(path);
            if (m_lastWriteSaved) {
                return ReadAll(path);
            }
        }
        program.Control<QPushButton>("Preview")->click();
        return ReadAll(m_workingFolder + QLatin1String(kPreviewDocumentName));
    }

    void RoundTrip(const Case& c, int index) {
        const QString firstName = QStringLiteral("first-%1.ewz.xml").arg(index);
        QByteArray first;
        QStringList firstState;
        {
            // The braces end this program before the second one starts on the same working folder;
            // the bytes and the state are copied out.
            PassportProgram program(m_workingFolder, kFirstTime);
            FillTexts(program, c);
            ChooseSections(program, c.sections, c);
            AddPeople(program, c);
            AddPicture(program, c);
            first = Write(program, firstName);
            QVERIFY2(!first.isEmpty(), "nothing was written");
            // Taken after the write, as the second program's state is, because a save changes what
            // the working folder holds.
            firstState = StateOf(program);
            ++(m_lastWriteSaved ? m_saved : m_previewed);
        }
        PassportProgram fresh(m_workingFolder, kSecondTime);
        // Copied now, since the second Write may set m_lastWriteSaved again.
        const bool saved = m_lastWriteSaved;
        // After a preview there is no file under firstName yet, so the bytes are put there for the
        // second program to open.
        if (!saved) {
            WriteAll(m_folder.filePath(firstName), first);
        }
        fresh.platform.passportFileAnswers.push_back(m_folder.filePath(firstName));
        fresh.Control<QPushButton>("OpenButton")->click();
        // Opening into an empty program must raise no message. The inner test keeps front() off an
        // empty list if the text is built although the check passes.
        QVERIFY2(fresh.platform.messages.empty(),
                 qPrintable(fresh.platform.messages.empty()
                                ? QString()
                                : fresh.platform.messages.front().message.text));
        const QByteArray second =
            Write(fresh, QStringLiteral("second-%1.ewz.xml").arg(index), saved);
        QVERIFY(second.contains(" stored=\"1400000000\""));
        if (WithoutStored(second) != WithoutStored(first)) {
            QFAIL(TextDiff(WithoutStored(first), WithoutStored(second)).constData());
        }
        // Saving deletes the working files; the preview leaves them.
        QCOMPARE(StateOf(fresh), firstState);
        // Reached only when the checks above passed, as a failed one returns earlier. Removing a
        // second file that was never saved does nothing.
        QFile::remove(m_folder.filePath(firstName));
        QFile::remove(m_folder.filePath(QStringLiteral("second-%1.ewz.xml").arg(index)));
    }

private Q_SLOTS:
    void initTestCase() {
        m_workingFolder = PreviewFolderIn(m_folder.path());
        // The empty entry 0 keeps the numbering equal to Case::picture.
        const QByteArray sources[] = {{}, SourceJpeg(120, 80, false), SourceJpeg(640, 480, true)};
        for (int i = 1; i < 3; ++i) {
            m_pictures[i] = m_folder.filePath(QStringLiteral("source-%1.jpg").arg(i));
            WriteAll(m_pictures[i], sources[i]);
        }
    }

    // Every count of authors and teachers with each invoice choice, twice (texts at their limits
    // and short), pictures and captions in turn.
    void participantsPicturesAndTexts() {
        int index = 0;
        for (int round = 0; round < 2; ++round) {
            for (int authors = 0; authors <= kMaxAuthors; ++authors) {
                for (int teachers = 0; teachers <= kMaxTeachers; ++teachers) {
                    // No teachers gives one case, with leader -1. Otherwise there is one case for
                    // each teacher as the recipient, so three teachers give leaders 0, 1 and 2.
                    for (int leader = teachers > 0 ? 0 : -1; leader < teachers; ++leader) {
                        Case c;
                        // 2101 is the size of the list and must follow any change in
                        // AllSectionChoices. It shares no factor with 31, so the cases spread over
                        // the list without repeating early: case 1 takes number 31, which is mains
                        // 1 and 6, languages 25 and 26 and additional 24.
                        c.sections = AllSectionChoices()[std::size_t(index * 31) % 2101];
                        c.seed = index;
                        c.authors = authors;
                        c.teachers = teachers;
                        c.leader = leader;
                        c.picture = index % 3;
                        // Moves on every third case, so each picture meets captions 0 to 2: cases
                        // 1, 4 and 7 all have picture 1 and take captions 0, 1 and 2. Caption 3 is
                        // left to captionAtItsLimit.
                        c.caption = c.picture == 0 ? 0 : (index / 3) % 3;
                        c.atLimits = round == 0;
                        RoundTrip(c, index);
                        // A failed check inside RoundTrip returns from RoundTrip only, so the loop
                        // has to ask before it goes on.
                        if (QTest::currentTestFailed()) {
                            qWarning("round trip %d failed: %d authors, %d teachers, picture %d",
                                     index, authors, teachers, c.picture);
                            return;
                        }
                        ++index;
                        leader = std::max(leader, 0);
                    }
                }
            }
        }
        qInfo("%d round trips: %d through the save, %d through the preview", index, m_saved,
              m_previewed);
    }

    // Every section choice the dialog allows, chosen one after another in one program by
    // clicking the previous choice away, and opened in one second program over what it holds.
    void everySectionChoice() {
        PassportProgram first(m_workingFolder, kFirstTime);
        PassportProgram second(m_workingFolder, kSecondTime);
        first.Control<QLineEdit>("title")->insert(QStringLiteral("Работа"));
        first.Control<QPlainTextEdit>("description")->setPlainText(QStringLiteral("Описание"));
        const struct {
            const char* add;
            const char* names[3];
            int body;
        } people[] = {
            {"AuthorAdd", {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic"}, 2000001},
            {"TeacherAdd", {"TeachersLastname", "TeachersName", "TeachersPatronymic"}, 3000001}};
        for (const auto& person : people) {
            first.platform.modalScripts.push_back(TypeAndConfirm(ValidId(person.body)));
            first.Control<QPushButton>(person.add)->click();
            for (const char* name : person.names) {
                first.Control<QLineEdit>(name)->insert(QStringLiteral("Имя"));
            }
        }
        SectionChoice previous;
        int index = 0;
        for (const SectionChoice& choice : AllSectionChoices()) {
            Case c;
            c.sections = choice;
            c.seed = index;
            ChooseSections(first, choice, c, previous);
            previous = choice;
            const QByteArray written = Write(first, QStringLiteral("sections-first.ewz.xml"));
            const bool saved = m_lastWriteSaved;
            const QString path = m_folder.filePath(QStringLiteral("sections-opened.ewz.xml"));
            // Written to a name of its own, so that a saved and a previewed passport are opened in
            // the same way.
            WriteAll(path, written);
            // From the second turn on the program already holds a passport and asks before
            // replacing it, so an answer must be waiting. On the first turn it holds nothing and
            // asks nothing; the message count below checks both.
            if (index > 0) {
                second.platform.messageAnswers.push_back(Platform::Answer::Yes);
            }
            const std::size_t messages = second.platform.messages.size();
            second.platform.passportFileAnswers.push_back(path);
            second.Control<QPushButton>("OpenButton")->click();
            QCOMPARE(second.platform.messages.size(), messages + (index > 0 ? 1 : 0));
            const QByteArray again =
                Write(second, QStringLiteral("sections-second.ewz.xml"), saved);
            if (WithoutStored(again) != WithoutStored(written)) {
                qWarning("section choice %d", index);
                QFAIL(TextDiff(WithoutStored(written), WithoutStored(again)).constData());
            }
            QCOMPARE(StateOf(second), StateOf(first));
            ++index;
        }
        qInfo("%d section choices", index);
    }

    void captionAtItsLimit() {
        Case c;
        c.sections = {{8}, {}, {22}};
        c.authors = kMaxAuthors;
        c.teachers = kMaxTeachers;
        c.leader = 2;
        c.picture = 2;
        c.caption = 3;
        c.atLimits = true;
        // The index only names the files here, and -1 keeps them apart from the cases counted from
        // 0.
        RoundTrip(c, -1);
    }
};

QTEST_MAIN(OpenRoundTripTest)
#include "open_round_trip_test.moc"
