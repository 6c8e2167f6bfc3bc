#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "PassportWindowFixture.h"
#include "TForm1.h"
#include "TSubjects.h"
#include "TypeText.h"

// Enter and keypad Enter on a focused push button click it, in the window and in both dialogs.
class ButtonKeysTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    // Shows the dialog modally, runs the actions once it is active, and returns its result.
    static int ExecWhile(QDialog& dialog, const std::function<void()>& actions) {
        QTimer::singleShot(0, &dialog, [&dialog, actions] {
            if (!QTest::qWaitForWindowActive(&dialog)) {
                qWarning("the dialog did not become active");
            }
            actions();
            if (dialog.isVisible()) {
                dialog.close();
            }
        });
        return dialog.exec();
    }

private Q_SLOTS:
    void cleanup() { m_window.reset(); }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    // Every button that the pages show and that can be used.
    void windowButtons_data() { keys_data(); }
    void windowButtons() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(OpenActiveWindow());
        auto* pages = Control<QTabWidget>("SectionsTabs");
        int tried = 0;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
                if (!button->isVisible() || !button->isEnabled()) {
                    continue;
                }
                QSignalSpy clicked(button, &QPushButton::clicked);
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                QVERIFY2(clicked.count() == 1, qPrintable(button->objectName()));
                ++tried;
            }
        }
        QVERIFY(tried >= 8);
    }

    // "Выбрать" is no default button (Enter elsewhere closes nothing), yet Enter on it chooses.
    void sectionDialogButton_data() { keys_data(); }
    void sectionDialogButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TSubjects dialog;
        const int result = ExecWhile(dialog, [&] {
            auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
            choose->setFocus(Qt::TabFocusReason);
            QTest::keyClick(choose, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The identifier dialog's button, reached with Tab after a usable identifier.
    void identifierDialogButton_data() { keys_data(); }
    void identifierDialogButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TForm1 dialog;
        const int result = ExecWhile(dialog, [&] {
            TypeText(dialog.AddID(), QStringLiteral("123-456-798"));
            QTest::keyClick(dialog.AddID(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog.Button1());
            QTest::keyClick(dialog.Button1(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }
};

QTEST_MAIN(ButtonKeysTest)
#include "button_keys_test.moc"
