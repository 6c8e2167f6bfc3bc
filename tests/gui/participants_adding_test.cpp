/*
 * Drives the author and teacher lists of the main window as a user would and checks the widgets,
 * the records behind them and the messages shown. An identifier goes through the modal dialog,
 * which adds an entry, selects an existing one or refuses; names typed afterwards go into the
 * selected entry. Most tests run the same steps on either list, picked by a flag in the data row.
 * The invoice recipient box is checked along with them, as it follows the teachers. The fixture
 * supplies the window and a platform that records dialogs and messages.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "participants_fixture.h"

// Adding authors and teachers through the identifier dialog, selecting them and typing names.
class ParticipantsAddingTest : public QObject, protected ParticipantsFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row, so each row counts its dialogs and
    // messages from a fresh start.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void addingThroughTheDialog_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("author") << false << kAuthorId << "Авторы (1)";
        // Typed as bare digits but expected below as kTeacherId, so the program has to bring the
        // identifier into its stored form.
        QTest::newRow("teacher, no dashes") << true << "765432193"
                                            << "Руководители (1)";
    }
    void addingThroughTheDialog() {
        QFETCH(bool, teachers);
        const ListControls& list = Which(teachers);
        QVERIFY(NamesIdle(list));
        QFETCH(QString, typed);
        Add(list, typed);
        const QString stored = teachers ? kTeacherId : kAuthorId;
        QCOMPARE(m_platform.modalDialogs.size(), 1u);
        QCOMPARE(Items(list.list), QStringList{stored});
        // A new record holds only the identifier. The three names start out empty and are filled
        // by typing.
        QCOMPARE(Records(teachers)[0], (ParticipantRecord{stored.toLatin1(), {}, {}, {}}));
        QFETCH(QString, caption);
        QCOMPARE(list.group->title(), caption);
        QCOMPARE(list.list->currentRow(), 0);
        QVERIFY(list.remove->isEnabled());
        QVERIFY(list.add->isEnabled());
        QVERIFY(NamesUsable(list));
        QCOMPARE(Shown(list), (QStringList{{}, {}, {}}));
        QVERIFY(m_platform.messages.empty());
        // The first teacher becomes the invoice recipient.
        QCOMPARE(Items(m_leader), teachers ? QStringList{stored} : QStringList{});
        // Adding an author must leave the recipient box empty and disabled, so its index stays at
        // -1.
        QCOMPARE(m_leader->currentIndex(), teachers ? 0 : -1);
        QCOMPARE(m_leader->isEnabled(), teachers);
        QCOMPARE(m_leaderLabel->isEnabled(), teachers);
    }

    void wrongCheckDigitsOrCancelAddNothing_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");  // empty: the dialog is closed without confirming
        // The last two digits are the ones exchanged: the valid form of this number ends in 98,
        // and the next row has 39 for 93. The row after that turns a leading zero round, 50 for
        // 05.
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
        // A valid entry with a typed surname comes first, so that the test can also see whether a
        // refusal disturbs the selection or the names on show.
        Add(list, ValidId(1000001));
        TypeText(list.names[0], QStringLiteral("Петров"));
        // Both lists are copied, whichever one is under test, to show that a refused identifier
        // reaches neither.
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
            QVERIFY(m_platform.messages.empty());
        } else {
            QCOMPARE(m_platform.messages.size(), 1u);
            const Platform::Message& message = m_platform.messages[0].message;
            QCOMPARE(message.text, QStringLiteral("Введен ошибочный ID"));
            QCOMPARE(message.caption, QStringLiteral("Ошибка"));
            QCOMPARE(message.icon, Platform::Icon::Error);
            QCOMPARE(message.buttons, Platform::Buttons::Ok);
            QCOMPARE(m_platform.messages[0].parent, m_window.get());
        }
    }

    // An identifier already in the same list selects that entry, however it was typed.
    void duplicateInTheSameListSelectsIt_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<QString>("typed");
        QTest::newRow("author, with dashes") << false << kAuthorId;
        QTest::newRow("author, no dashes") << false << "123456798";
        QTest::newRow("teacher, spaces") << true << "123 456 798";
        // Separators are ignored wherever they stand, not only in the usual places.
        QTest::newRow("teacher, dashes and spaces") << true << "12-3456 798";
    }
    void duplicateInTheSameListSelectsIt() {
        QFETCH(bool, teachers);
        const ListControls& list = Which(teachers);
        AddNamed(list, kAuthorId, {QStringLiteral("Иванов"), QStringLiteral("Иван"), {}});
        // The second entry takes the selection, so a return to row 0 below can come only from the
        // duplicate.
        Add(list, kTeacherId);
        QCOMPARE(list.list->currentRow(), 1);
        QFETCH(QString, typed);
        Add(list, typed);
        QCOMPARE(Items(list.list), (QStringList{kAuthorId, kTeacherId}));
        QCOMPARE(list.list->currentRow(), 0);
        QCOMPARE(Shown(list), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Иван"), {}}));
        QVERIFY(NamesUsable(list));
        QCOMPARE(list.group->title().right(3), QStringLiteral("(2)"));
        QVERIFY(m_platform.messages.empty());
        if (teachers) {
            // Selecting an existing teacher adds no second line to the recipient box, and the
            // first teacher remains the recipient.
            QCOMPARE(m_leader->currentIndex(), 0);
            QCOMPARE(m_leader->count(), 2);
        }
    }

    // An identifier listed in the other list selects it there, then says so; nothing is added.
    void listedInTheOtherList_data() {
        // Names the list that is being added to; the entry already stands in the other one. The
        // expected message therefore speaks of the opposite role.
        QTest::addColumn<bool>("asTeacher");
        QTest::addColumn<QString>("message");
        QTest::newRow("author added as teacher")
            << true << "Введенный ID уже является автором работы";
        QTest::newRow("teacher added as author")
            << false << "Введенный ID уже является руководителем работы";
    }
    void listedInTheOtherList() {
        QFETCH(bool, asTeacher);
        const ListControls& holder = Which(!asTeacher);
        const ListControls& adder = Which(asTeacher);
        AddNamed(holder, kAuthorId, {QStringLiteral("Смирнова"), QStringLiteral("Анна"), {}});
        // Moves the holder's selection to row 1, so that the jump back to row 0 is visible.
        Add(holder, kTeacherId);
        // Gives the adding list an entry of its own, which has to be its only one afterwards.
        Add(adder, ValidId(2000002));
        const auto authors = m_window->FAuthors;
        const auto teachers = m_window->FTeachers;
        const QStringList leaderItems = Items(m_leader);

        // The digits of kAuthorId without dashes: the search of the other list must also compare
        // the stored form and not the typed text.
        Add(adder, QStringLiteral("123456798"));
        QCOMPARE(holder.list->currentRow(), 0);
        QCOMPARE(Shown(holder),
                 (QStringList{QStringLiteral("Смирнова"), QStringLiteral("Анна"), {}}));
        QCOMPARE(Items(adder.list), QStringList{ValidId(2000002)});
        QCOMPARE(Items(holder.list), (QStringList{kAuthorId, kTeacherId}));
        QCOMPARE(m_window->FAuthors, authors);
        QCOMPARE(m_window->FTeachers, teachers);
        QCOMPARE(Items(m_leader), leaderItems);
        QCOMPARE(m_platform.messages.size(), 1u);
        const Platform::Message& shown = m_platform.messages[0].message;
        QTEST(shown.text, "message");
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        // The caption is the same as for wrong check digits, but that message carries the error
        // icon and this one has none.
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
            // Checked before each addition, so the button has to stay usable up to the last free
            // place and be disabled only after it is taken.
            QVERIFY(list.add->isEnabled());
            Add(list, ids.last());
        }
        QCOMPARE(Items(list.list), ids);
        QCOMPARE(list.group->title(), QStringLiteral("%1 (%2)").arg(title).arg(limit));
        QVERIFY(!list.add->isEnabled());
        QCOMPARE(Records(teachers)[limit - 1].id, ids.last().toLatin1());

        // The handler itself refuses at the limit: no dialog, nothing written past the records.
        const size_t shown = m_platform.modalDialogs.size();
        // Called directly, because click() on a disabled button does nothing and would never reach
        // the handler.
        if (teachers) {
            m_window->TeacherAddClick();
        } else {
            m_window->AuthorAddClick();
        }
        QCOMPARE(m_platform.modalDialogs.size(), shown);
        QCOMPARE(list.list->count(), limit);

        // Takes an entry from the middle, row 5 of ten authors or row 1 of three teachers, so the
        // freed place does not depend on removing the last one.
        Delete(list, limit / 2);
        QVERIFY(list.add->isEnabled());
        QCOMPARE(list.group->title(), QStringLiteral("%1 (%2)").arg(title).arg(limit - 1));
    }

    // Selecting shows the entry's names; typing stores them into that entry only.
    void selectingAndTypingNames() {
        // With no entry selected there is no record to write to, so the edits are read-only and
        // the typed text has to leave no trace.
        QVERIFY(m_authors.names[0]->isReadOnly());
        TypeText(m_authors.names[0], QStringLiteral("Рано"));
        QCOMPARE(m_authors.names[0]->text(), QString());
        AddNamed(m_authors, ValidId(9000001),
                 {QStringLiteral("Кузнецов"), QStringLiteral("Пётр"), {}});
        AddNamed(m_authors, ValidId(9000002),
                 {QStringLiteral("Попова"), {}, QStringLiteral("Ильинична")});
        // Goes back to the first entry, as the last one added is the one selected.
        m_authors.list->setCurrentRow(0);
        QCOMPARE(Shown(m_authors),
                 (QStringList{QStringLiteral("Кузнецов"), QStringLiteral("Пётр"), {}}));
        TypeText(m_authors.names[2], QStringLiteral("Ильич"));
        // Leaving row 0 after typing shows that the new patronymic stayed with that entry: row 1
        // must still show its own, and the records below must agree.
        m_authors.list->setCurrentRow(1);
        QCOMPARE(Shown(m_authors),
                 (QStringList{QStringLiteral("Попова"), {}, QStringLiteral("Ильинична")}));
        // Records hold Windows-1251 bytes, so the expected text is converted before the
        // comparison.
        QCOMPARE(m_window->FAuthors[0].patronymic, ToWindows1251(QStringLiteral("Ильич")));
        QCOMPARE(m_window->FAuthors[1].patronymic, ToWindows1251(QStringLiteral("Ильинична")));
    }

    // The list's mouse gestures that would drop the highlight and keep the current entry leave
    // that entry selected: the edits and the delete button never act on an unmarked entry.
    void currentEntryStaysSelected_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<bool>("onEmptyArea");
        QTest::newRow("author, Ctrl+click on the selected entry") << false << false;
        QTest::newRow("author, click below the entries") << false << true;
        QTest::newRow("teacher, Ctrl+click on the selected entry") << true << false;
        QTest::newRow("teacher, click below the entries") << true << true;
    }
    void currentEntryStaysSelected() {
        QFETCH(bool, teachers);
        QFETCH(bool, onEmptyArea);
        const ListControls& list = Which(teachers);
        m_window->show();
        // Item rectangles and mouse clicks need a laid out, visible list, so the test waits until
        // the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        AddNamed(list, ValidId(9050001), {QStringLiteral("Первый"), {}, {}});
        AddNamed(list, ValidId(9050002), {QStringLiteral("Второй"), {}, {}});
        QWidget* viewport = list.list->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                          list.list->visualItemRect(list.list->item(0)).center());
        QCOMPARE(list.list->currentRow(), 0);

        const QRect last = list.list->visualItemRect(list.list->item(1));
        // One row height below the bottom of the last entry. With rows 20 high the second ends at
        // y = 39 and the click lands at 59, in the empty space under it.
        const QPoint below(last.center().x(), last.bottom() + last.height());
        // A list too short for this point would take no click at all, and the test would pass
        // without trying anything.
        QVERIFY(viewport->rect().contains(below));
        if (onEmptyArea) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, below);
        } else {
            // In Qt, a Ctrl+click on the selected item normally clears its highlight while it
            // stays the current item.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                              list.list->visualItemRect(list.list->item(0)).center());
        }
        QCOMPARE(list.list->currentRow(), 0);
        // The current row alone would not reveal a lost highlight, because Qt keeps the current
        // item and the selection separately.
        QCOMPARE(list.list->selectedItems(), QList<QListWidgetItem*>{list.list->item(0)});
        QVERIFY(NamesUsable(list));
        QCOMPARE(list.names[0]->text(), QStringLiteral("Первый"));
        QVERIFY(list.remove->isEnabled());
    }

    // Names are held in Windows-1251 and each name edit shows at once what is held of what was
    // typed; the teacher's patronymic edit also passes its text through the OEM code page, which
    // keeps "√" only for Windows-1251 to lose it.
    void namesHeldInTheCodePage() {
        const QString typed = QStringLiteral("Ünal «Ёж» №1 √");
        const QString held = QStringLiteral("?nal «Ёж» №1 ?");
        QCOMPARE(ThroughOemCodePage(typed), QStringLiteral("?nal ?Ёж? №1 √"));
        // The OEM pass comes first and turns the quotation marks into "?"; the Windows-1251 pass
        // then does the same to "√". Each pass loses what the other would have kept.
        const QString heldThroughOem = QStringLiteral("?nal ?Ёж? №1 ?");
        AddNamed(m_authors, ValidId(9100001), {typed, typed, typed});
        AddNamed(m_teachers, ValidId(9100002), {typed, typed, typed});
        for (const bool teachers : {false, true}) {
            const ParticipantRecord& record = Records(teachers)[0];
            // In the same order as the name edits, so one index picks both the edit and its record
            // field.
            const QByteArray ParticipantRecord::*members[3] = {&ParticipantRecord::surname,
                                                               &ParticipantRecord::name,
                                                               &ParticipantRecord::patronymic};
            for (int field = 0; field < 3; ++field) {
                // Field 2 is the patronymic, and only the teacher's goes through both code pages.
                const QString expected = teachers && field == 2 ? heldThroughOem : held;
                QCOMPARE(Which(teachers).names[field]->text(), expected);
                QCOMPARE(record.*members[field], ToWindows1251(expected));
            }
        }
    }

    // Pasted text is rewritten as typed text is, and the cursor stays after the pasted part.
    void pastedNamesShowWhatIsHeld() {
        AddNamed(m_authors, ValidId(9100003), {QStringLiteral("Анна"), {}, {}});
        QLineEdit* edit = m_authors.names[0];
        // Puts the paste in front of the existing name, so that a cursor sent to the end by the
        // rewriting would be noticed.
        edit->setCursorPosition(0);
        QGuiApplication::clipboard()->setText(QStringLiteral("😀Zoë-"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("?Zo?-Анна"));
        // The clipboard text has six UTF-16 units, but the emoji's two become one "?", so the
        // pasted part is the five characters "?Zo?-" and the cursor belongs after them.
        QCOMPARE(edit->cursorPosition(), 5);
        QCOMPARE(m_window->FAuthors[0].surname, ToWindows1251(edit->text()));
    }
};

QTEST_MAIN(ParticipantsAddingTest)
#include "participants_adding_test.moc"
