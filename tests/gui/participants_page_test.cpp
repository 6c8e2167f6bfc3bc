/*
 * Drives the participants' page through its two groups and checks what reaches the controls and
 * the platform. Each added identifier comes from a queued script that fills in the shared dialog,
 * and each deletion takes a queued answer, so both have to be queued before the click they serve.
 * Every test starts with a new platform, page and dialog, and the page must be given the dialog
 * before anyone is added.
 */
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include "FindControl.h"
#include "ParticipantGroup.h"
#include "ParticipantsPage.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"

// The participants' page alone, without the window around it: its two groups share one dialog
// and keep apart, and the invoice choice follows the teachers' group.
class ParticipantsPageTest : public QObject {
    Q_OBJECT

    ScriptedPlatform m_platform;
    std::unique_ptr<ParticipantsPage> m_page;
    std::unique_ptr<TForm1> m_dialog;

    // The script runs later, inside AddClick, so it holds its own copy of the identifier. Each
    // call serves one opening of the dialog.
    void AnswerWith(const QString& id) {
        m_platform.modalScripts.push_back([id](QDialog& dialog) {
            FindControl<QLineEdit>(&dialog, "AddID")->setText(id);
            return int(QDialog::Accepted);
        });
    }
    QComboBox* Leader() const { return FindControl<QComboBox>(m_page.get(), "LeaderID"); }

private Q_SLOTS:
    void init() {
        // Clears the messages and answers of the previous test. The page is built after this, as
        // it works with this same object.
        m_platform = ScriptedPlatform();
        m_page = std::make_unique<ParticipantsPage>(m_platform, nullptr);
        m_dialog = std::make_unique<TForm1>(nullptr);
        m_page->SetIdDialog(m_dialog.get());
    }
    void cleanup() {
        // The page goes first because it was given a plain pointer to the dialog.
        m_page.reset();
        m_dialog.reset();
    }

    void anIdentifierBelongsToOneGroupOnly() {
        AnswerWith(QStringLiteral("123-456-798"));
        m_page->Authors().AddClick();
        AnswerWith(QStringLiteral("123-456-798"));
        m_page->Teachers().AddClick();
        // The dialog was accepted, yet the group stays empty: the refusal comes from the page,
        // which compares the two groups.
        QCOMPARE(m_page->Teachers().Count(), 0);
        QCOMPARE(m_platform.messages.size(), std::size_t(1));
        QCOMPARE(m_platform.messages[0].message.text,
                 QStringLiteral("Введенный ID уже является автором работы"));
        QCOMPARE(m_platform.messages[0].parent, m_page.get());
        QCOMPARE(FindControl<QGroupBox>(m_page.get(), "AuthorsGroup")->title(),
                 QStringLiteral("Авторы (1)"));
    }

    void theInvoiceFollowsTheTeachers() {
        AnswerWith(QStringLiteral("123-456-798"));
        m_page->Teachers().AddClick();
        AnswerWith(QStringLiteral("765-432-193"));
        m_page->Teachers().AddClick();
        QCOMPARE(Leader()->count(), 2);
        // Adding the second teacher selects that teacher in the group but leaves the invoice
        // choice on the first.
        QCOMPARE(Leader()->currentIndex(), 0);
        QVERIFY(Leader()->isEnabled());
        m_platform.messageAnswers.push_back(Platform::Answer::Yes);
        m_page->Teachers().DeleteClick();  // the second, which adding left selected
        QCOMPARE(Leader()->count(), 1);
        QCOMPARE(Leader()->itemText(0), QStringLiteral("123-456-798"));
        m_platform.messageAnswers.push_back(Platform::Answer::Yes);
        m_page->Teachers().DeleteClick();
        QCOMPARE(Leader()->count(), 0);
        // With no teachers left there is nothing to choose, so the box is disabled as well as
        // emptied.
        QVERIFY(!Leader()->isEnabled());
    }

    void whatIsWrittenLoadsBack() {
        PassportDocumentInput written;
        written.authors = {Person("123-456-798", QStringLiteral("Иванова"), QStringLiteral("Анна"),
                                  QStringLiteral("Петровна"))};
        // The same names under another identifier, since one identifier may not stand in both
        // groups.
        written.teachers = written.authors;
        written.teachers[0].id = "765-432-193";
        written.leaderIndex = 0;
        m_page->Load(written);
        PassportDocumentInput read;
        m_page->Write(read);
        QCOMPARE(read.authors, written.authors);
        QCOMPARE(read.teachers, written.teachers);
        QCOMPARE(read.leaderIndex, 0);
        // The list shows just the identifier; the name is given to screen readers through this
        // role.
        QCOMPARE(Leader()->itemData(0, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("765-432-193, Иванова Анна Петровна"));
    }
};

QTEST_MAIN(ParticipantsPageTest)
#include "participants_page_test.moc"
