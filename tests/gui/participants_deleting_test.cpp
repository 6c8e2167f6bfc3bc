/*
 * Deletes entries from the passport window's author and teacher lists and checks what remains in
 * the list widgets, the stored records, the name edits and the invoice box. A test fills a list
 * with the fixture's AddNamed, calls Delete, which selects a row and queues the answer to the
 * confirmation, and then compares the widgets with the records. The fixture base supplies the
 * window, the scripted platform and the control pointers, and init rebuilds them before each test
 * function and each data row, so rows share no state. QObject has to stay the first base class for
 * moc.
 */
#include "participants_fixture.h"

// Deleting authors and teachers, and the teachers' invoice choice.
class ParticipantsDeletingTest : public QObject, protected ParticipantsFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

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
        // Picks the third teacher so that the next deletion has a user's choice to override: that
        // teacher would move to index 1, yet index 0 is expected.
        m_leader->setCurrentIndex(2);

        Delete(m_teachers, 0);
        QCOMPARE(Items(m_leader), (QStringList{ids[1], ids[2]}));
        QCOMPARE(m_teachers.list->currentRow(), 0);
        QCOMPARE(m_leader->currentIndex(), 0);
        QCOMPARE(m_teachers.names[0]->text(), QStringLiteral("Второй"));

        // Row 1 now holds ids[2], the teacher picked earlier; removing it leaves ids[1] as the
        // only recipient.
        Delete(m_teachers, 1);
        QCOMPARE(Items(m_leader), QStringList{ids[1]});
        QCOMPARE(m_leader->currentIndex(), 0);
        QVERIFY(m_leader->isEnabled());
    }

    void deletingMovesTheRecordsUp_data() {
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("selected");
        // The expected selection is the row before the deleted one, or row 0 when the first goes:
        // 1 gives 0, 0 gives 0 and 2 gives 1.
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
            // The expected bytes are a plain Windows-1251 conversion, for the teacher's patronymic
            // too, so these sample names must be text that the extra OEM conversion of that edit
            // leaves unchanged.
            expected << ParticipantRecord{id.toLatin1(), ToWindows1251(names[0]),
                                          ToWindows1251(names[1]), ToWindows1251(names[2])};
        }
        expected.removeAt(deleted);

        Delete(list, deleted);
        // Adding the three entries shows no message, so the first one recorded is the question
        // asked during Delete.
        const Platform::Message& question = m_platform.messages.at(0).message;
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
        // With two entries left, the third slot must be blank and not keep a stale copy of the
        // last entry.
        QCOMPARE(Records(teachers)[2], ParticipantRecord{});
        QCOMPARE(list.list->currentRow(), selected);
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
        // The other list gets an entry of its own, so that a deletion reaching the wrong list or
        // record array would show.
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
        // The invoice box lists teachers: deleting the only teacher empties it, while deleting the
        // author leaves the one teacher added through the other list.
        QCOMPARE(m_leader->count(), teachers ? 0 : 1);
        QCOMPARE(m_leader->isEnabled(), !teachers);
        QCOMPARE(m_leaderLabel->isEnabled(), !teachers);

        // Typing now stores nothing: no entry is selected.
        TypeText(list.names[0], QStringLiteral("Новый"));
        QCOMPARE(list.names[0]->text(), QString());
        QCOMPARE(Records(teachers)[0], ParticipantRecord{});
    }

    void answeringNoChangesNothing() {
        AddNamed(m_teachers, ValidId(7000001), {QStringLiteral("Один"), {}, {}});
        AddNamed(m_teachers, ValidId(7000002), {QStringLiteral("Два"), {}, {}});
        // Declared without a reference, so it keeps the records as they were before Delete.
        const auto records = m_window->FTeachers;
        Delete(m_teachers, 0, Platform::Answer::No);
        QCOMPARE(m_teachers.list->count(), 2);
        // Adding left row 1 selected; Delete itself moved the selection to row 0 before asking,
        // and the refusal leaves it there.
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
        // Deletes from the end, so the list passes through one entry to none before the new author
        // takes slot 0 again.
        Delete(m_authors, 1);
        Delete(m_authors, 0);
        Add(m_authors, ValidId(8000003));
        QCOMPARE(Shown(m_authors), (QStringList{{}, {}, {}}));
        QCOMPARE(m_window->FAuthors[0],
                 (ParticipantRecord{ValidId(8000003).toLatin1(), {}, {}, {}}));
        QCOMPARE(m_window->FAuthors[1], ParticipantRecord{});
    }
};

// Supplies main, which runs the private slots; those ending in _data only provide rows. The class
// is defined in a .cpp file, so the .moc include below has to stay.
QTEST_MAIN(ParticipantsDeletingTest)
#include "participants_deleting_test.moc"
