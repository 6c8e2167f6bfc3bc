/*
 * Drives the application window with synthetic keys and clicks, and compares the names of the
 * controls that take the focus with expected lists. A fresh window is opened for each test row; a
 * click on a tab then shows the page and puts the focus on the tab strip, which is where the chain
 * walks start. One test walks the whole chain of a page forward and back, the other steps out of a
 * text field and in again and checks its text.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "PassportWindowFixture.h"

namespace {

// The tab strip's own name in the walks below.
const QString kTabStrip = QStringLiteral("tabs");

}  // namespace

// Tab and Shift+Tab walk one chain through the window: the tab strip, the shown page's controls
// in their order, the bottom row, and round again. The keys go to the window as the keyboard's do.
class TabChainTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    QTabBar* TabStrip() { return Control<QTabWidget>("SectionsTabs")->tabBar(); }

    // The tab bar is recognised by pointer and reported as kTabStrip. With no focus at all a
    // readable placeholder comes back, so a failed comparison shows that case instead of an empty
    // name.
    QString FocusedName() {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) {
            return QStringLiteral("(nothing)");
        }
        return focused == TabStrip() ? kTabStrip : focused->objectName();
    }
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // windowHandle() is null until the native window exists, so the window must have been
        // shown before a key is pressed.
        QTest::keyClick(m_window->windowHandle(), key, modifiers);
    }
    // The focus after each of count presses of Tab (forward) or Shift+Tab.
    QStringList Walk(bool forward, int count) {
        QStringList visited;
        for (int i = 0; i < count; ++i) {
            if (forward) {
                PressKey(Qt::Key_Tab);
            } else {
                // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so both
                // are sent.
                PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            }
            // Recorded after the press: the control the walk starts from is not in the list unless
            // the walk comes back to it.
            visited << FocusedName();
        }
        return visited;
    }
    void ShowPageByClick(int page) {
        QTest::mouseClick(TabStrip(), Qt::LeftButton, {}, TabStrip()->tabRect(page).center());
        QCOMPARE(Control<QTabWidget>("SectionsTabs")->currentIndex(), page);
        QCOMPARE(FocusedName(), kTabStrip);
    }

private Q_SLOTS:
    void init() { QVERIFY(OpenActiveWindow()); }
    // Runs after each data row too, so controls enabled or disabled for one row do not carry over
    // to the next.
    void cleanup() { m_window.reset(); }

    void theWindowOpensWithTheTabStripFocused() { QCOMPARE(FocusedName(), kTabStrip); }

    void chainOfEachPage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("enable");  // controls the case's state has enabled
        QTest::addColumn<QStringList>("disable");
        QTest::addColumn<QStringList>("pageChain");
        const auto names = [](std::initializer_list<const char*> list) {
            QStringList result;
            for (const char* name : list) {
                result << QString::fromLatin1(name);
            }
            return result;
        };
        QTest::newRow("work information")
            << 0 << QStringList() << QStringList()
            << names({"title", "description", "tech_request", "manual", "public_post_index",
                      "public_post_address", "public_phone", "public_email", "Button3",
                      "HelpMemo"});
        QTest::newRow("picture, none present")
            << 1 << QStringList() << QStringList() << names({"AddImg", "Memo5"});
        // Tab skips disabled controls, so AddImg leaves the chain here and the two enabled
        // controls take its place before Memo5.
        QTest::newRow("picture present")
            << 1 << names({"DelImg", "WorkImgSign"}) << names({"AddImg"})
            << names({"DelImg", "WorkImgSign", "Memo5"});
        QTest::newRow("participants, none listed")
            << 2 << QStringList() << QStringList()
            << names({"AuthorsListBox", "AuthorAdd", "AuthorsLastname", "AuthorsName",
                      "AuthorsPatronymic", "TeachersListBox", "TeacherAdd", "TeachersLastname",
                      "TeachersName", "TeachersPatronymic", "Memo1"});
        QTest::newRow("participants, full lists with an invoice teacher")
            << 2 << names({"AuthorDelete", "TeacherDelete", "LeaderID"})
            << names({"AuthorAdd", "TeacherAdd"})
            << names({"AuthorsListBox", "AuthorDelete", "AuthorsLastname", "AuthorsName",
                      "AuthorsPatronymic", "TeachersListBox", "TeacherDelete", "TeachersLastname",
                      "TeachersName", "TeachersPatronymic", "LeaderID", "Memo1"});
        QTest::newRow("comments") << 3 << QStringList() << QStringList()
                                  << names({"Notes", "Memo2"});
    }
    void chainOfEachPage() {
        QFETCH(int, page);
        QFETCH(QStringList, enable);
        QFETCH(QStringList, disable);
        QFETCH(QStringList, pageChain);
        // The state is set on the controls directly, before the click below, so the walk starts
        // from the tab strip whatever these changes do to the focus.
        for (const QString& name : enable) {
            Control(name.toLatin1().constData())->setEnabled(true);
        }
        for (const QString& name : disable) {
            Control(name.toLatin1().constData())->setEnabled(false);
        }
        ShowPageByClick(page);

        // The tab strip comes last because the walk starts on it. For the comments page the round
        // is Notes, Memo2, OpenButton, Preview, SaveButton, tabs: 6 stops, so 12 presses below.
        const QStringList round =
            pageChain + QStringList{QStringLiteral("OpenButton"), QStringLiteral("Preview"),
                                    QStringLiteral("SaveButton"), kTabStrip};
        // Twice round, so that the wrap from the bottom row to the tab strip is walked too.
        QCOMPARE(Walk(true, int(round.size() * 2)), round + round);

        // Reversed, the round begins with the tab strip, where the forward walk ended; it is moved
        // to the end. The comments page gives SaveButton, Preview, OpenButton, Memo2, Notes, tabs.
        QStringList back = round;
        std::reverse(back.begin(), back.end());
        back.removeFirst();
        back << kTabStrip;
        QCOMPARE(Walk(false, int(back.size())), back);
        // Passing through the tab strip must not have switched the page.
        QCOMPARE(Control<QTabWidget>("SectionsTabs")->currentIndex(), page);
    }

    void tabInAMemoMovesTheFocusAndTypesNothing_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("next");
        // Each next control repeats the order in chainOfEachPage_data, so a change to the chain
        // has to be made in both tables.
        QTest::newRow("description")
            << 0 << QStringLiteral("description") << QStringLiteral("tech_request");
        QTest::newRow("manual") << 0 << QStringLiteral("manual")
                                << QStringLiteral("public_post_index");
        QTest::newRow("Notes") << 3 << QStringLiteral("Notes") << QStringLiteral("Memo2");
    }
    void tabInAMemoMovesTheFocusAndTypesNothing() {
        QFETCH(int, page);
        QFETCH(QString, memo);
        QFETCH(QString, next);
        ShowPageByClick(page);
        auto* edit = Control<QPlainTextEdit>(memo.toLatin1().constData());
        // In a scroll area the viewport receives the mouse, while the focus goes to the edit
        // itself, whose name is checked next.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton);
        QCOMPARE(FocusedName(), memo);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        // Each pass ends back in the memo, ready for the next one.
        for (int i = 0; i < 8; ++i) {
            PressKey(Qt::Key_Tab);
            QCOMPARE(FocusedName(), next);
            PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(FocusedName(), memo);
        }
        // An exact match: a tab character typed by one of the presses, or a lost letter, would
        // show here.
        QCOMPARE(edit->toPlainText(), QStringLiteral("ab"));
    }
};

QTEST_MAIN(TabChainTest)
#include "tab_chain_test.moc"
