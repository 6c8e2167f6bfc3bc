/*
 * Tests adding, selecting, naming and deleting authors and teachers in a real passport window,
 * with a real identifier dialog and a scripted platform in place of the user. A test queues a
 * dialog script or a message answer, clicks a button, and then compares the list widget, the
 * stored records, the name edits, the group title and the invoice box, which must all agree. Most
 * tests take a flag that Which and Records turn into the author or teacher side, so one body
 * covers both lists. init builds a new platform and window before each test function and data row,
 * and cleanup destroys them.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "CodePages.h"
#include "FieldColours.h"
#include "ParticipantId.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TypeText.h"

namespace {

// Both are valid identifiers in the stored form, three groups of three digits joined by dashes.
// Despite the names, either can be put in either list, and some tests do that.
const QString kAuthorId = QStringLiteral("123-456-798");
const QString kTeacherId = QStringLiteral("765-432-193");

// The controls of one list as the tests reach them, by the names of the form.
struct ListControls {
    QGroupBox* group;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
    // Held in the order surname, name, patronymic; AddNamed and Shown depend on it.
    QLineEdit* names[3];
};

// An identifier with valid check digits for a seven-digit body.
QString ValidId(int body) {
    // Searches instead of computing: the endings 00 to 99 are tried until the program's own check
    // accepts one, so 1000001 is tried as 100000100, 100000101 and so on. The two-digit padding
    // keeps the total at nine digits, provided the body has exactly seven. The value returned is
    // the stored form, so it can be both typed into the dialog and compared with list items.
    for (int digits = 0; digits < 100; ++digits) {
        const QString typed = QStringLiteral("%1%2").arg(body).arg(digits, 2, 10, QLatin1Char('0'));
        if (const auto stored = CheckParticipantId(NormalizeParticipantId(typed))) {
            return QString::fromLatin1(*stored);
        }
    }
    // Ends the whole run, since qFatal does not return; that is also why no return statement
    // follows.
    qFatal("no check digits for %d", body);
}

// The user's part in one showing of the identifier dialog: type, then press the button if it
// can be pressed.
std::function<int(QDialog&)> TypeAndConfirm(const QString& typed) {
    // Captures the text by value, because the function is stored on the platform and runs only
    // when the dialog is shown.
    return [typed](QDialog& dialog) {
        auto& form1 = static_cast<TForm1&>(dialog);
        // init creates one dialog per test, so from the second Add on this checks that nothing
        // remains from the previous showing. It is fatal because a QCOMPARE here could not stop
        // the calling test.
        if (!form1.AddID()->text().isEmpty() || form1.Button1()->isEnabled()) {
            qFatal("the dialog did not start empty");
        }
        TypeText(form1.AddID(), typed);
        // With text the dialog does not accept as complete, the button may stay disabled; it is
        // then not pressed, and the unchanged result goes back to the caller.
        if (form1.Button1()->isEnabled()) {
            form1.Button1()->click();
        }
        return dialog.result();
    };
}

// Reads the rows from top to bottom, so comparing the result checks order as well as content; an
// empty widget gives an empty list.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row) {
        items << list->item(row)->text();
    }
    return items;
}

// Same reading for the invoice box, so its entries can be compared directly with the identifiers
// in the teachers' list.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int index = 0; index < box->count(); ++index) {
        items << box->itemText(index);
    }
    return items;
}

}  // namespace

// Only the methods under private Q_SLOTS are run by Qt Test; the helpers before that section are
// ordinary members and can take parameters.
class ParticipantsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedPlatform> m_platform;
    // Declared after m_platform, so that it is destroyed first if the members are ever destroyed
    // without cleanup: the window was built on that platform.
    std::unique_ptr<TPasport> m_window;
    // Pointers to widgets owned by the window; init fills them again for each test, and they
    // dangle once cleanup has run.
    ListControls m_authors{};
    ListControls m_teachers{};
    QComboBox* m_leader = nullptr;
    QLabel* m_leaderLabel = nullptr;

    template <typename T>
    T* Control(const char* name) {
        // Searches the window's descendants by object name and type, so a renamed control and one
        // of a different class both give null. Stopping here names the missing control, where a
        // null pointer would crash later in some test.
        T* control = m_window->findChild<T*>(QLatin1String(name));
        if (!control) {
            qFatal("no control %s", name);
        }
        return control;
    }

    ListControls& Which(bool teachers) { return teachers ? m_teachers : m_authors; }
    // Gives the first element of the window's own array, not a copy: it shows the current state at
    // each read and is valid only while the window exists. Slots past the listed entries can be
    // read up to the list's limit, which is how tests check that freed slots are blank.
    ParticipantRecord* Records(bool teachers) {
        return teachers ? m_window->FTeachers.data() : m_window->FAuthors.data();
    }

    // Presses the list's add button and types into the dialog.
    void Add(const ListControls& list, const QString& typed) {
        // The script has to be queued before the click, because click() runs the handler, and with
        // it the dialog, before returning.
        m_platform->modalScripts.push_back(TypeAndConfirm(typed));
        list.add->click();
    }

    // Adds an entry and types its three names.
    void AddNamed(const ListControls& list, const QString& typed, const QStringList& names) {
        Add(list, typed);
        // The names land in whichever entry is selected, so this depends on Add selecting the
        // entry it has just added. The list must hold three strings; {} leaves that name empty.
        for (int field = 0; field < 3; ++field) {
            TypeText(list.names[field], names[field]);
        }
    }

    void Delete(const ListControls& list, int row,
                Platform::Answer answer = Platform::Answer::Yes) {
        // The remove button works on the selected entry, so the row is set first. The answer is
        // queued before the click because the question is asked while the click is being handled.
        // With the answer No, the changed selection is all that remains.
        list.list->setCurrentRow(row);
        m_platform->messageAnswers.push_back(answer);
        list.remove->click();
    }

    static QStringList Shown(const ListControls& list) {
        return {list.names[0]->text(), list.names[1]->text(), list.names[2]->text()};
    }

    static bool NamesUsable(const ListControls& list) {
        for (QLineEdit* edit : list.names) {
            // All three edits must be writable and have the window colour; one that differs fails
            // the check.
            if (edit->isReadOnly() || FieldColourOf(edit) != FieldColour::Window) {
                return false;
            }
        }
        return true;
    }

    static bool NamesIdle(const ListControls& list) {
        for (QLineEdit* edit : list.names) {
            // Stricter than the reverse of NamesUsable, as the text must be gone too: an edit that
            // is read-only but still shows a deleted name is not idle.
            if (!edit->isReadOnly() || FieldColourOf(edit) != FieldColour::ButtonFace ||
                !edit->text().isEmpty()) {
                return false;
            }
        }
        return true;
    }

private Q_SLOTS:
    void init() {
        // A new platform starts with no queued scripts or answers and no recorded messages, so
        // tests can compare message counts with exact numbers.
        m_platform = std::make_unique<ScriptedPlatform>();
        m_window = std::make_unique<TPasport>(*m_platform);
        // Only the identifier dialog is needed by these tests, so null is given for the other one.
        // The window is passed to the form as its parent, and nothing here deletes the form.
        m_window->AttachDialogs(nullptr, new TForm1(m_window.get()));
        m_authors = {Control<QGroupBox>("AuthorsGroup"),
                     Control<QListWidget>("AuthorsListBox"),
                     Control<QPushButton>("AuthorAdd"),
                     Control<QPushButton>("AuthorDelete"),
                     {Control<QLineEdit>("AuthorsLastname"), Control<QLineEdit>("AuthorsName"),
                      Control<QLineEdit>("AuthorsPatronymic")}};
        m_teachers = {Control<QGroupBox>("TeachersGroup"),
                      Control<QListWidget>("TeachersListBox"),
                      Control<QPushButton>("TeacherAdd"),
                      Control<QPushButton>("TeacherDelete"),
                      {Control<QLineEdit>("TeachersLastname"), Control<QLineEdit>("TeachersName"),
                       Control<QLineEdit>("TeachersPatronymic")}};
        m_leader = Control<QComboBox>("LeaderID");
        m_leaderLabel = Control<QLabel>("LeaderID_Label");
    }
    void cleanup() {
        // The window goes first, since it was built with a reference to the platform.
        m_window.reset();
        m_platform.reset();
    }

    void addingThroughTheDialog_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        // The two rows differ in typing as well as in list: the author is typed with dashes and
        // the teacher as 765432193, which must be stored as 765-432-193.
        QTest::newRow("author") << false << kAuthorId << "Авторы (1)";
        QTest::newRow("teacher, no dashes") << true << "765432193"
                                            << "Руководители (1)";
    }
    void addingThroughTheDialog() {
        QFETCH(bool, teachers);
        const ListControls& list = Which(teachers);
        // Checks the state before the first entry, so that the NamesUsable check below shows a
        // real change.
        QVERIFY(NamesIdle(list));
        QFETCH(QString, typed);
        Add(list, typed);
        const QString stored = teachers ? kTeacherId : kAuthorId;
        QCOMPARE(m_platform->modalDialogs.size(), 1u);
        QCOMPARE(Items(list.list), QStringList{stored});
        // Only the identifier is set; the three names stay empty until something is typed.
        QCOMPARE(Records(teachers)[0], (ParticipantRecord{stored.toLatin1(), {}, {}, {}}));
        QFETCH(QString, caption);
        QCOMPARE(list.group->title(), caption);
        QCOMPARE(list.list->currentRow(), 0);
        QVERIFY(list.remove->isEnabled());
        QVERIFY(list.add->isEnabled());
        QVERIFY(NamesUsable(list));
        QCOMPARE(Shown(list), (QStringList{{}, {}, {}}));
        QVERIFY(m_platform->messages.empty());
        // The first teacher becomes the invoice recipient.
        QCOMPARE(Items(m_leader), teachers ? QStringList{stored} : QStringList{});
        // An empty combo box has index -1, which is the state expected after adding only an
        // author.
        QCOMPARE(m_leader->currentIndex(), teachers ? 0 : -1);
        QCOMPARE(m_leader->isEnabled(), teachers);
        QCOMPARE(m_leaderLabel->isEnabled(), teachers);
    }

    void wrongCheckDigitsOrCancelAddNothing_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");  // empty: the dialog is closed without confirming
        // 123-456-789 is the valid 123-456-798 with its last two digits exchanged, and 765 432 139
        // is made from 765-432-193 in the same way. In 555000150 the body is 5550001 and the
        // ending is 50 instead of 05, which covers check digits with a leading zero.
        QTest::newRow("author, digits swapped") << false << "123-456-789";
        QTest::newRow("teacher, digits swapped") << true << "765 432 139";
        QTest::newRow("author, 05 typed as 50") << false << "555000150";
        QTest::newRow("author, cancelled") << false << "";
        QTest::newRow("teacher, cancelled") << true << "";
    }
    void wrongCheckDigitsOrCancelAddNothing() {
        QFETCH(bool, teachers);
        QFETCH(QString, typed);
        const ListControls& list = Which(teachers);
        // One valid entry with a surname is added first, so that the failed attempt has a
        // selection, a name and a record it could disturb.
        Add(list, ValidId(1000001));
        TypeText(list.names[0], QStringLiteral("Петров"));
        // Both arrays are kept by value, because a wrong identifier must not touch the other list
        // either.
        const auto before = m_window->FAuthors;
        const auto teachersBefore = m_window->FTeachers;
        if (typed.isEmpty()) {
            list.add->click();  // no script: the dialog is closed
        } else {
            Add(list, typed);
        }
        QCOMPARE(list.list->count(), 1);
        QCOMPARE(list.list->currentRow(), 0);
        QCOMPARE(m_window->FAuthors, before);
        QCOMPARE(m_window->FTeachers, teachersBefore);
        QCOMPARE(list.names[0]->text(), QStringLiteral("Петров"));
        if (typed.isEmpty()) {
            QVERIFY(m_platform->messages.empty());
        } else {
            // The valid Add above shows no message, so exactly one is expected, and element 0 is
            // the error.
            QCOMPARE(m_platform->messages.size(), 1u);
            const Platform::Message& message = m_platform->messages[0].message;
            QCOMPARE(message.text, QStringLiteral("Введен ошибочный ID"));
            QCOMPARE(message.caption, QStringLiteral("Ошибка"));
            QCOMPARE(message.icon, Platform::Icon::Error);
            QCOMPARE(message.buttons, Platform::Buttons::Ok);
            QCOMPARE(m_platform->messages[0].parent, m_window.get());
        }
    }

    // An identifier already in the same list selects that entry, however it was typed.
    void duplicateInTheSameListSelectsIt_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");
        QTest::newRow("author, with dashes") << false << kAuthorId;
        QTest::newRow("author, no dashes") << false << "123456798";
        QTest::newRow("teacher, spaces") << true << "123 456 798";
        // Separators may stand anywhere: without the dash and the space, 12-3456 798 is 123456798,
        // which matches the stored 123-456-798.
        QTest::newRow("teacher, dashes and spaces") << true << "12-3456 798";
    }
    void duplicateInTheSameListSelectsIt() {
        QFETCH(bool, teachers);
        const ListControls& list = Which(teachers);
        AddNamed(list, kAuthorId, {QStringLiteral("Иванов"), QStringLiteral("Иван"), {}});
        // A second entry takes the selection to row 1, so the return to row 0 below can only come
        // from finding the duplicate.
        Add(list, kTeacherId);
        QCOMPARE(list.list->currentRow(), 1);
        QFETCH(QString, typed);
        Add(list, typed);
        QCOMPARE(Items(list.list), (QStringList{kAuthorId, kTeacherId}));
        QCOMPARE(list.list->currentRow(), 0);
        QCOMPARE(Shown(list), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Иван"), {}}));
        QVERIFY(NamesUsable(list));
        QCOMPARE(list.group->title().right(3), QStringLiteral("(2)"));
        QVERIFY(m_platform->messages.empty());
        if (teachers) {
            // The invoice box must not gain a second item for the same teacher, and its choice
            // stays on the first.
            QCOMPARE(m_leader->currentIndex(), 0);
            QCOMPARE(m_leader->count(), 2);
        }
    }

    // An identifier listed in the other list selects it there, then says so; nothing is added.
    void listedInTheOtherList_data() {
        QTest::addColumn<bool>("asTeacher");
        QTest::addColumn<QString>("message");
        QTest::newRow("author added as teacher")
            << true << "Введенный ID уже является автором работы";
        QTest::newRow("teacher added as author")
            << false << "Введенный ID уже является руководителем работы";
    }
    void listedInTheOtherList() {
        QFETCH(bool, asTeacher);
        // The holder already has the identifier and the adder tries to add it again: with
        // asTeacher true, the authors' list is the holder and the teachers' list is the adder.
        const ListControls& holder = Which(!asTeacher);
        const ListControls& adder = Which(asTeacher);
        AddNamed(holder, kAuthorId, {QStringLiteral("Смирнова"), QStringLiteral("Анна"), {}});
        // Moves the holder's selection to row 1, so that the jump back to row 0 is visible.
        Add(holder, kTeacherId);
        Add(adder, ValidId(2000002));
        // Taken after the setup; the selection in the holder changes below, and showing another
        // entry's names must not write anything into the records.
        const auto authors = m_window->FAuthors;
        const auto teachers = m_window->FTeachers;
        const QStringList leaderItems = Items(m_leader);

        // Typed without dashes, so the search in the other list must also use the normalized form.
        Add(adder, QStringLiteral("123456798"));
        QCOMPARE(holder.list->currentRow(), 0);
        QCOMPARE(Shown(holder),
                 (QStringList{QStringLiteral("Смирнова"), QStringLiteral("Анна"), {}}));
        QCOMPARE(Items(adder.list), QStringList{ValidId(2000002)});
        QCOMPARE(Items(holder.list), (QStringList{kAuthorId, kTeacherId}));
        QCOMPARE(m_window->FAuthors, authors);
        QCOMPARE(m_window->FTeachers, teachers);
        QCOMPARE(Items(m_leader), leaderItems);
        QCOMPARE(m_platform->messages.size(), 1u);
        const Platform::Message& shown = m_platform->messages[0].message;
        // QTEST compares with the current row's message column directly, so no QFETCH is needed
        // for it.
        QTEST(shown.text, "message");
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        QCOMPARE(shown.icon, Platform::Icon::None);
        QCOMPARE(shown.buttons, Platform::Buttons::Ok);
    }

    // The tenth author and the third teacher fill their list; any deletion frees a place.
    void limits_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("title");
        QTest::newRow("authors") << false << 10 << "Авторы";
        QTest::newRow("teachers") << true << 3 << "Руководители";
    }
    void limits() {
        QFETCH(bool, teachers);
        QFETCH(int, limit);
        QFETCH(QString, title);
        const ListControls& list = Which(teachers);
        QStringList ids;
        for (int i = 0; i < limit; ++i) {
            ids << ValidId(3000000 + i);
            // Checked before each addition: for authors the button is still enabled with nine
            // entries and must be disabled only after the tenth.
            QVERIFY(list.add->isEnabled());
            Add(list, ids.last());
        }
        QCOMPARE(Items(list.list), ids);
        QCOMPARE(list.group->title(), QStringLiteral("%1 (%2)").arg(title).arg(limit));
        QVERIFY(!list.add->isEnabled());
        // The last identifier must be in the last slot the limit allows, index 9 for authors and 2
        // for teachers.
        QCOMPARE(Records(teachers)[limit - 1].id, ids.last().toLatin1());

        // The handler itself refuses at the limit: no dialog, nothing written past the records.
        const size_t shown = m_platform->modalDialogs.size();
        // A click on a disabled button does nothing, so the handler is called directly to reach
        // its own check.
        if (teachers) {
            m_window->TeacherAddClick();
        } else {
            m_window->AuthorAddClick();
        }
        QCOMPARE(m_platform->modalDialogs.size(), shown);
        QCOMPARE(list.list->count(), limit);

        // Takes an entry from the middle, row 5 of 10 or row 1 of 3; the title then counts 9 or 2.
        Delete(list, limit / 2);
        QVERIFY(list.add->isEnabled());
        QCOMPARE(list.group->title(), QStringLiteral("%1 (%2)").arg(title).arg(limit - 1));
    }

    // The first teacher receives the invoice until the user picks another; after a deletion the
    // invoice goes to the teacher then selected.
    void invoiceRecipient() {
        const QStringList ids{ValidId(4000001), ValidId(4000002), ValidId(4000003)};
        AddNamed(m_teachers, ids[0], {QStringLiteral("Первый"), {}, {}});
        QCOMPARE(m_leader->currentIndex(), 0);
        AddNamed(m_teachers, ids[1], {QStringLiteral("Второй"), {}, {}});
        AddNamed(m_teachers, ids[2], {QStringLiteral("Третий"), {}, {}});
        QCOMPARE(Items(m_leader), ids);
        QCOMPARE(m_leader->currentIndex(), 0);
        // Makes a choice that differs from the default, so the next deletion shows whether it is
        // kept.
        m_leader->setCurrentIndex(2);

        Delete(m_teachers, 0);
        QCOMPARE(Items(m_leader), (QStringList{ids[1], ids[2]}));
        QCOMPARE(m_teachers.list->currentRow(), 0);
        // The teacher picked before is now at index 1, but the box follows the teachers' list,
        // whose selected row is 0.
        QCOMPARE(m_leader->currentIndex(), 0);
        QCOMPARE(m_teachers.names[0]->text(), QStringLiteral("Второй"));

        // Removes ids[2], the last row, so the selection and the invoice both fall back to ids[1].
        Delete(m_teachers, 1);
        QCOMPARE(Items(m_leader), QStringList{ids[1]});
        QCOMPARE(m_leader->currentIndex(), 0);
        QVERIFY(m_leader->isEnabled());
    }

    void deletingMovesTheRecordsUp_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("selected");
        // The selected column is the row above the deleted one, or 0 if there is none: deleting 1
        // selects 0, deleting 0 selects 0 and deleting 2 selects 1.
        QTest::newRow("author, middle") << false << 1 << 0;
        QTest::newRow("author, first") << false << 0 << 0;
        QTest::newRow("author, last") << false << 2 << 1;
        QTest::newRow("teacher, middle") << true << 1 << 0;
        QTest::newRow("teacher, first") << true << 0 << 0;
    }
    void deletingMovesTheRecordsUp() {
        QFETCH(bool, teachers);
        QFETCH(int, deleted);
        QFETCH(int, selected);
        const ListControls& list = Which(teachers);
        QList<ParticipantRecord> expected;
        for (int i = 0; i < 3; ++i) {
            const QString id = ValidId(5000001 + i);
            const QStringList names{QStringLiteral("Фамилия%1").arg(i),
                                    QStringLiteral("Имя%1").arg(i),
                                    QStringLiteral("Отчество%1").arg(i)};
            AddNamed(list, id, names);
            // Built from the typed text alone, without the OEM step that the teacher's patronymic
            // edit adds. The teacher rows therefore pass only with sample names that this step
            // leaves unchanged.
            expected << ParticipantRecord{id.toLatin1(), ToWindows1251(names[0]),
                                          ToWindows1251(names[1]), ToWindows1251(names[2])};
        }
        // Models the result: deleting index 1 of 0, 1, 2 leaves 0 and 2, and the record of entry 2
        // must then be found in slot 1.
        expected.removeAt(deleted);

        Delete(list, deleted);
        // None of the additions shows a message, so the first one recorded is the confirmation.
        const Platform::Message& question = m_platform->messages.at(0).message;
        QCOMPARE(question.text,
                 teachers
                     ? QStringLiteral("Вы действительно хотите удалить руководителя из списка?")
                     : QStringLiteral("Вы действительно хотите удалить автора из списка?"));
        QCOMPARE(question.caption, teachers ? QStringLiteral("Удаление руководителя")
                                            : QStringLiteral("Удаление автора"));
        QCOMPARE(question.icon, Platform::Icon::Question);
        QCOMPARE(question.buttons, Platform::Buttons::YesNo);
        QCOMPARE(question.defaultButton, Platform::Answer::Yes);

        QCOMPARE(list.list->count(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(list.list->item(i)->text().toLatin1(), expected[i].id);
            QCOMPARE(Records(teachers)[i], expected[i]);
        }
        // The slot freed at the end must equal a default record; otherwise the last entry would
        // still be stored there.
        QCOMPARE(Records(teachers)[2], ParticipantRecord{});
        QCOMPARE(list.list->currentRow(), selected);
        // The edit holds Unicode text and the record Windows-1251 bytes, so the text is converted
        // before comparing. The index is the new selection in the shortened list, so deleting row
        // 0 shows the names of the former row 1.
        QCOMPARE(ToWindows1251(list.names[0]->text()), expected[selected].surname);
        QCOMPARE(ToWindows1251(list.names[2]->text()), expected[selected].patronymic);
        QVERIFY(NamesUsable(list));
        QVERIFY(list.remove->isEnabled());
        QVERIFY(list.add->isEnabled());
        QCOMPARE(list.group->title().right(3), QStringLiteral("(2)"));
        if (teachers) {
            QCOMPARE(m_leader->currentIndex(), selected);
        }
    }

    void deletingTheOnlyEntry_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("caption");
        QTest::newRow("author") << false << "Авторы (0)";
        QTest::newRow("teacher") << true << "Руководители (0)";
    }
    void deletingTheOnlyEntry() {
        QFETCH(bool, teachers);
        const ListControls& list = Which(teachers);
        const ListControls& other = Which(!teachers);
        // Gives the opposite list an entry, so that clearing the wrong list, record or title would
        // be noticed.
        AddNamed(other, ValidId(6000001), {QStringLiteral("Другой"), {}, {}});
        AddNamed(list, ValidId(6000002),
                 {QStringLiteral("Единственный"), QStringLiteral("Имя"), {}});
        const ParticipantRecord otherRecord = Records(!teachers)[0];

        Delete(list, 0);
        QCOMPARE(list.list->count(), 0);
        QFETCH(QString, caption);
        QCOMPARE(list.group->title(), caption);
        QVERIFY(NamesIdle(list));
        QVERIFY(!list.remove->isEnabled());
        QVERIFY(list.add->isEnabled());
        QCOMPARE(Records(teachers)[0], ParticipantRecord{});
        QCOMPARE(Records(!teachers)[0], otherRecord);
        QCOMPARE(other.list->count(), 1);
        // The box holds teachers only: it becomes empty and disabled when the teacher goes, and
        // keeps its one item when the author goes.
        QCOMPARE(m_leader->count(), teachers ? 0 : 1);
        QCOMPARE(m_leader->isEnabled(), !teachers);
        QCOMPARE(m_leaderLabel->isEnabled(), !teachers);

        // Typing now stores nothing: no entry is selected.
        TypeText(list.names[0], QStringLiteral("Новый"));
        // The edit is read-only again, so the typed text does not even appear.
        QCOMPARE(list.names[0]->text(), QString());
        QCOMPARE(Records(teachers)[0], ParticipantRecord{});
    }

    void answeringNoChangesNothing() {
        AddNamed(m_teachers, ValidId(7000001), {QStringLiteral("Один"), {}, {}});
        AddNamed(m_teachers, ValidId(7000002), {QStringLiteral("Два"), {}, {}});
        // Keeps its own copy of the records, as the comparison after the refusal needs the earlier
        // state.
        const auto records = m_window->FTeachers;
        Delete(m_teachers, 0, Platform::Answer::No);
        QCOMPARE(m_teachers.list->count(), 2);
        // Row 1 was selected after the additions; Delete chose row 0 before the question, and the
        // refusal must not move it again.
        QCOMPARE(m_teachers.list->currentRow(), 0);
        QCOMPARE(m_window->FTeachers, records);
        QCOMPARE(m_leader->count(), 2);
        QCOMPARE(m_teachers.group->title(), QStringLiteral("Руководители (2)"));
        QVERIFY(m_teachers.remove->isEnabled());
        QVERIFY(NamesUsable(m_teachers));
    }

    void newAuthorAfterDeletionsStartsEmpty() {
        AddNamed(m_authors, ValidId(8000001),
                 {QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")});
        AddNamed(m_authors, ValidId(8000002),
                 {QStringLiteral("Г"), QStringLiteral("Д"), QStringLiteral("Е")});
        // Both entries go, last one first, so slots 0 and 1 have each held names before the new
        // author is added.
        Delete(m_authors, 1);
        Delete(m_authors, 0);
        Add(m_authors, ValidId(8000003));
        QCOMPARE(Shown(m_authors), (QStringList{{}, {}, {}}));
        // Slot 0 is used again and must hold the new identifier alone, without names of the author
        // deleted from it.
        QCOMPARE(m_window->FAuthors[0],
                 (ParticipantRecord{ValidId(8000003).toLatin1(), {}, {}, {}}));
        QCOMPARE(m_window->FAuthors[1], ParticipantRecord{});
    }

    // Selecting shows the entry's names; typing stores them into that entry only.
    void selectingAndTypingNames() {
        QVERIFY(m_authors.names[0]->isReadOnly());
        // With no entry yet, the edits are read-only and typing must leave no text that a later
        // entry could pick up.
        TypeText(m_authors.names[0], QStringLiteral("Рано"));
        QCOMPARE(m_authors.names[0]->text(), QString());
        AddNamed(m_authors, ValidId(9000001),
                 {QStringLiteral("Кузнецов"), QStringLiteral("Пётр"), {}});
        AddNamed(m_authors, ValidId(9000002),
                 {QStringLiteral("Попова"), {}, QStringLiteral("Ильинична")});
        // Goes back from the entry added last, so the edits must be filled from record 0,
        // including the empty patronymic.
        m_authors.list->setCurrentRow(0);
        QCOMPARE(Shown(m_authors),
                 (QStringList{QStringLiteral("Кузнецов"), QStringLiteral("Пётр"), {}}));
        // Changes a name of the first entry and then switches away; the second entry has its own
        // patronymic, so a value stored in the wrong record would replace it.
        TypeText(m_authors.names[2], QStringLiteral("Ильич"));
        m_authors.list->setCurrentRow(1);
        QCOMPARE(Shown(m_authors),
                 (QStringList{QStringLiteral("Попова"), {}, QStringLiteral("Ильинична")}));
        QCOMPARE(m_window->FAuthors[0].patronymic, ToWindows1251(QStringLiteral("Ильич")));
        QCOMPARE(m_window->FAuthors[1].patronymic, ToWindows1251(QStringLiteral("Ильинична")));
    }

    // Names are held in Windows-1251; the teacher's patronymic edit also passes its text through
    // the OEM code page, which the other name edits do not.
    void namesHeldInTheCodePage() {
        // The first letter has no place in Windows-1251 and becomes a question mark in the record,
        // as checked below.
        const QString typed = QStringLiteral("Ünal «Ёж» №1");
        AddNamed(m_authors, ValidId(9100001), {typed, typed, typed});
        // The identifier differs from the author's, because one already in the other list would be
        // refused.
        AddNamed(m_teachers, ValidId(9100002), {typed, typed, typed});
        QCOMPARE(m_window->FAuthors[0].surname, ToWindows1251(typed));
        QVERIFY(m_window->FAuthors[0].surname.startsWith('?'));
        // Converting for the record does not change what the edit shows, even though the first
        // letter is lost in the record.
        QCOMPARE(m_authors.names[2]->text(), typed);
        QCOMPARE(m_teachers.names[1]->text(), typed);
        const QString throughOem = ThroughOemCodePage(typed);
        // Guards the sample itself: if the OEM step left it unchanged, the checks after this line
        // could not tell the two kinds of edit apart.
        QVERIFY(throughOem != typed);
        QCOMPARE(m_teachers.names[2]->text(), throughOem);
        // The two conversions follow one another: the text first goes through the OEM code page,
        // which also changes the edit, and that result is stored as Windows-1251.
        QCOMPARE(m_window->FTeachers[0].patronymic, ToWindows1251(throughOem));
    }
};

QTEST_MAIN(ParticipantsTest)
#include "participants_test.moc"
