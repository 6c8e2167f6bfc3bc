/*
 * Drives a TForm1 with simulated keys, clicks and pastes and checks what its edit accepts, when
 * its button is enabled and how the shown dialog ends. init() builds a new host window and dialog
 * for a test or data row and cleanup() destroys them, so neither text nor focus carries over. The
 * text rules are checked without showing the dialog. Tests that need focus, closing keys or
 * placement go through ExecWhile(), which queues the user's actions first and then blocks in
 * exec() until the dialog closes.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TForm1.h"
#include "TypeText.h"

// The identifier dialog as the user meets it: typing, pasting, Enter, Escape and the close box.
class IdentifierDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Created in init() with m_window passed as its parent and never deleted here, so its life
    // hangs on the window and the pointer must not be used after cleanup().
    TForm1* m_dialog = nullptr;

    // Shows the dialog with exec() and runs the user's actions inside its modal loop.
    int ExecWhile(const std::function<void()>& actions) {
        // The timer must be armed before exec(), which blocks; with zero delay it fires once the
        // modal loop runs. The context object m_dialog cancels the call if the dialog is destroyed
        // first.
        QTimer::singleShot(0, m_dialog, [this, actions] {
            if (!QTest::qWaitForWindowActive(m_dialog)) {
                // Only a warning: a QVERIFY here would return from the lambda with the dialog
                // still open, and exec() would not come back.
                qWarning("the dialog did not become active");
            }
            actions();
            // Actions that did not close the dialog would leave exec() waiting for ever. Closing
            // it here makes exec() return Rejected.
            if (m_dialog->isVisible()) {
                m_dialog->close();
            }
        });
        return m_dialog->exec();
    }

private Q_SLOTS:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->setGeometry(120, 80, 787, 502);
        m_window->show();
        m_dialog = new TForm1(m_window.get());
    }
    void cleanup() { m_window.reset(); }

    void settings() {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Добавить"));
        QCOMPARE(m_dialog->size(), QSize(249, 84));
        // Equal limits mean the user cannot resize the dialog, so the fixed geometries below stay
        // right.
        QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());
        QCOMPARE(m_dialog->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(m_dialog->font().pixelSize(), 11);
        auto* label = m_dialog->findChild<QLabel*>(QStringLiteral("AddIDLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Идентификатор (в формате XXX-XXX-XXX):"));
        QVERIFY(label->geometry().bottom() < m_dialog->AddID()->geometry().top());
        QCOMPARE(m_dialog->AddID()->geometry(), QRect(8, 27, 233, 21));
        // Eleven characters are exactly nine digits and two separators, as in 123-456-798.
        QCOMPARE(m_dialog->AddID()->maxLength(), 11);
        QCOMPARE(m_dialog->Button1()->text(), QStringLiteral("Добавить"));
        // The button ends at 166 + 75 = 241, the same right edge as the edit at 8 + 233, which
        // leaves 8 of the 249 pixels as margin.
        QCOMPARE(m_dialog->Button1()->geometry(), QRect(166, 54, 75, 25));
        QVERIFY(m_dialog->Button1()->isDefault());
        QVERIFY(!m_dialog->Button1()->isEnabled());
    }

    // Typed characters pass the key filter or are dropped; the button follows the enabling rule.
    void typing_data() {
        // A row gives the keys typed, the text that must remain and the button's state. In the
        // rows without points the button is enabled when the digits, with dashes and spaces left
        // out, make a number strictly between 100000000 and 999999999.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("latin letter") << "a"
                                      << "" << false;
        QTest::newRow("cyrillic letters") << "яЖ"
                                          << "" << false;
        QTest::newRow("plus comma slash") << "1+2,3/4"
                                          << "1234" << false;
        QTest::newRow("letters among digits") << "12a3456b789"
                                              << "123456789" << true;
        QTest::newRow("eight digits") << "12345678"
                                      << "12345678" << false;
        QTest::newRow("nine digits") << "123456789"
                                     << "123456789" << true;
        QTest::newRow("lower bound") << "100000000"
                                     << "100000000" << false;
        QTest::newRow("above lower bound") << "100000001"
                                           << "100000001" << true;
        QTest::newRow("upper bound") << "999999999"
                                     << "999999999" << false;
        QTest::newRow("below upper bound") << "999999998"
                                           << "999999998" << true;
        // Nine characters are not enough: 012345678 has the value 12345678, which is below the
        // lower bound.
        QTest::newRow("leading zero") << "012345678"
                                      << "012345678" << false;
        QTest::newRow("three groups") << "123-456-798"
                                      << "123-456-798" << true;
        // The last 1 would pass the key filter, but the edit is already full at its maximum length
        // of 11.
        QTest::newRow("twelfth character") << "123-456-7981"
                                           << "123-456-798" << true;
        QTest::newRow("spaces") << "123 456 798"
                                << "123 456 798" << true;
        QTest::newRow("dash elsewhere") << "1-23456798"
                                        << "1-23456798" << true;
        QTest::newRow("lone dash") << "-"
                                   << "-" << false;
        QTest::newRow("lone space") << " "
                                    << " " << false;
        QTest::newRow("only dashes") << "-----------"
                                     << "-----------" << false;
        // Points pass the key filter but do not count as digits: there are nine characters here
        // and only eight digits.
        QTest::newRow("eight digits and point") << "12345678."
                                                << "12345678." << false;
        QTest::newRow("point in the middle") << "1234.5678"
                                             << "1234.5678" << false;
        QTest::newRow("two points") << "1234..567"
                                    << "1234..567" << false;
    }
    void typing() {
        QFETCH(QString, typed);
        TypeText(m_dialog->AddID(), typed);
        QFETCH(QString, text);
        // The text is compared before the button, so a fault in the key filter is not reported as
        // one in the enabling rule.
        QCOMPARE(m_dialog->AddID()->text(), text);
        QFETCH(bool, enabled);
        QCOMPARE(m_dialog->Button1()->isEnabled(), enabled);
    }

    void deletingToEmptyDisables() {
        TypeText(m_dialog->AddID(), QStringLiteral("123456789"));
        QVERIFY(m_dialog->Button1()->isEnabled());
        // One Backspace leaves 12345678, below the lower bound, so the button must follow each
        // edit in both directions and not just switch on once.
        QTest::keyClick(m_dialog->AddID(), Qt::Key_Backspace);
        QVERIFY(!m_dialog->Button1()->isEnabled());
        QTest::keyClick(m_dialog->AddID(), Qt::Key_9);
        QVERIFY(m_dialog->Button1()->isEnabled());
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(m_dialog->AddID(), Qt::Key_Backspace);
        }
        QCOMPARE(m_dialog->AddID()->text(), QString());
        QVERIFY(!m_dialog->Button1()->isEnabled());
    }

    // Pasting bypasses the key filter, by menu as well as by Ctrl+V; the rule judges the result.
    void pastedTextIsNotFiltered() {
        // The same letter is dropped when typed, as the "latin letter" row shows, so its presence
        // proves that the paste went round the filter.
        QApplication::clipboard()->setText(QStringLiteral("12a"));
        m_dialog->AddID()->paste();
        QCOMPARE(m_dialog->AddID()->text(), QStringLiteral("12a"));
        QVERIFY(!m_dialog->Button1()->isEnabled());
        // Without this the second paste would be added to "12a" and cut at eleven characters.
        m_dialog->AddID()->clear();
        QApplication::clipboard()->setText(QStringLiteral("765 432 193"));
        QTest::keyClick(m_dialog->AddID(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_dialog->AddID()->text(), QStringLiteral("765 432 193"));
        QVERIFY(m_dialog->Button1()->isEnabled());
    }

    // The button is the default and the cancel button: Enter and Escape confirm while it is
    // enabled and do nothing while it is disabled; the close box cancels whatever the text.
    void keysOnTheShownDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closedByKey");
        QTest::addColumn<int>("result");
        // Plain int copies, because the type streamed into a row must match the int column
        // exactly; the enumerators would not.
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("Enter, enabled") << "123-456-798" << int(Qt::Key_Return) << true << accepted;
        QTest::newRow("keypad Enter, enabled")
            << "123456798" << int(Qt::Key_Enter) << true << accepted;
        QTest::newRow("Escape, enabled")
            << "123-456-798" << int(Qt::Key_Escape) << true << accepted;
        // In the disabled rows the key must leave the dialog open; Rejected then comes from the
        // close() in ExecWhile().
        QTest::newRow("Enter, disabled") << "12345678" << int(Qt::Key_Return) << false << rejected;
        QTest::newRow("Escape, disabled") << "12345678" << int(Qt::Key_Escape) << false << rejected;
        QTest::newRow("Escape, empty") << "" << int(Qt::Key_Escape) << false << rejected;
        // Key 0 stands for no key at all: ExecWhile() closes the dialog itself, which plays the
        // part of the close box.
        QTest::newRow("close box, enabled") << "123-456-798" << 0 << false << rejected;
    }
    void keysOnTheShownDialog() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        bool closedByKey = false;
        const int result = ExecWhile([&] {
            // Typing goes to whatever has the focus, not to AddID() by name, so the final text
            // comparison also proves that the dialog opened with the focus in the edit.
            TypeText(QApplication::focusWidget(), typed);
            if (key != 0) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            }
            // Must be read inside the actions, since ExecWhile() closes a dialog that is still
            // visible right after them.
            closedByKey = !m_dialog->isVisible();
        });
        QTEST(closedByKey, "closedByKey");
        QTEST(result, "result");
        QCOMPARE(m_dialog->AddID()->text(), typed);
    }

    // Every showing starts in the edit, centred on the window, even after the user moved it and
    // clicked the button.
    void eachShowingCentredWithFocusInEdit() {
        for (int showing = 0; showing < 2; ++showing) {
            // The same dialog object is shown twice, so the first round's text would otherwise
            // still be there and the typed digits would be added to it.
            m_dialog->AddID()->clear();
            QWidget* focused = nullptr;
            QPoint centre;
            ExecWhile([&] {
                focused = QApplication::focusWidget();
                // Taken before move(), so the second round shows whether the dialog is centred
                // anew or stays where it was left.
                centre = m_dialog->geometry().center();
                m_dialog->move(0, 0);
                TypeText(m_dialog->AddID(), QStringLiteral("123456798"));
                QTest::mouseClick(m_dialog->Button1(), Qt::LeftButton);
            });
            QCOMPARE(focused, m_dialog->AddID());
            // Two pixels allow for rounding in halves of odd and even sizes. If the window stands
            // where init() put it, its centre is (513, 330).
            QVERIFY((centre - m_window->geometry().center()).manhattanLength() <= 2);
        }
    }

    // Reaching the edit with Tab leaves its text unselected.
    void tabIntoEditSelectsNothing() {
        // Starts as true so that the test fails if the actions never run.
        bool selected = true;
        ExecWhile([&] {
            TypeText(m_dialog->AddID(), QStringLiteral("123456798"));
            m_dialog->Button1()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(m_dialog->Button1(), Qt::Key_Tab);
            // QLineEdit by default selects its whole text when Tab brings the focus in. A Tab that
            // went elsewhere counts as a failure too, as it would prove nothing.
            selected = m_dialog->AddID()->hasSelectedText() || !m_dialog->AddID()->hasFocus();
        });
        QVERIFY(!selected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(IdentifierDialogTest)
#include "identifier_dialog_test.moc"
