/*
 * Runs the application's start-up inside the test's own QApplication, once normally and once for
 * each kind of failure, and checks Qt's button texts. RunPassportApplication takes the making of
 * the forms and the event loop as callables, so the tests replace both and no real loop blocks
 * them. Message boxes are read back from the scripted platform.
 */
#include "Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TSubjects.h"

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtsOwnTextsAreRussian() {
        PrepareApplication(*qApp);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Button texts may carry an "&" that marks the shortcut letter, so it is removed before
        // comparing.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Да"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Нет"));
    }

    void createsTheThreeFormsWithOnlyTheWindowShown() {
        ScriptedPlatform platform;
        bool sawForms = false;
        const int exitCode = RunPassportApplication(
            platform,
            [&sawForms](Platform& p) {
                PassportForms forms = CreatePassportForms(p);
                // Noted before the forms are handed over, and checked after the run.
                sawForms = forms.Pasport && forms.Subjects && forms.Form1;
                return forms;
            },
            [] {
                // Takes the place of the event loop, so the windows are looked at just when a user
                // would first see them.
                const auto windows = QApplication::topLevelWidgets();
                int visible = 0;
                for (QWidget* window : windows) {
                    visible += window->isVisible() ? 1 : 0;
                    if (window->isVisible()) {
                        // QVERIFY leaves its function with a bare return, which does not compile
                        // in a lambda that returns int. The inner lambda gives it a void function
                        // to leave.
                        [&] { QVERIFY(qobject_cast<TPasport*>(window)); }();
                    }
                }
                [&] { QCOMPARE(visible, 1); }();
                // Differs from the expected exit code 0, which shows that the loop's result is not
                // passed on.
                return 7;
            });
        QVERIFY(sawForms);
        QCOMPARE(exitCode, 0);
        QVERIFY(platform.messages.empty());
    }

    void startUpFailureShowsTheBoxAndEndsWithZero_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // The error is thrown without a full stop and shown with one.
        QTest::newRow("error of ours") << 0 << QStringLiteral("Форма повреждена.");
        QTest::newRow("anything else") << 1 << QString();
    }
    void startUpFailureShowsTheBoxAndEndsWithZero() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ScriptedPlatform platform;
        bool loopRan = false;
        const int exitCode = RunPassportApplication(
            platform,
            [kind](Platform&) -> PassportForms {
                if (kind == 0) {
                    throw AppError(QStringLiteral("Форма повреждена"));
                }
                // An int belongs to no exception class, so only a catch-all handler can take it;
                // the box then has an empty text.
                throw 42;
            },
            [&loopRan] {
                loopRan = true;
                return 0;
            });
        QCOMPARE(exitCode, 0);
        QVERIFY(!loopRan);
        QCOMPARE(platform.messages.size(), size_t(1));
        QCOMPARE(platform.messages[0].message.text, shown);
        QCOMPARE(platform.messages[0].message.caption,
                 QStringLiteral("Электронный паспорт работы"));
        QVERIFY(platform.messages[0].message.icon == Platform::Icon::Error);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
