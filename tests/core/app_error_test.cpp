/*
 * Checks two helpers that turn errors into text for display. The first block feeds a table of
 * messages to StandardExceptionText and compares the punctuation at the end. The second throws
 * three kinds of exception and reads each back with CurrentExceptionMessage inside the handler,
 * where the exception is still current.
 */
#include <QTest>
#include <stdexcept>

#include "AppError.h"

class AppErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardTextAddsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("latin letter") << QStringLiteral("x") << QStringLiteral("x.");
        QTest::newRow("full stop") << QStringLiteral("x.") << QStringLiteral("x.");
        QTest::newRow("exclamation") << QStringLiteral("x!") << QStringLiteral("x!");
        QTest::newRow("parenthesis") << QStringLiteral("x)") << QStringLiteral("x)");
        // The rows up to the full stop's code stay as they are: '-' is 0x2D, just below '.' at
        // 0x2E. The slash, 0x2F, already gets a stop.
        QTest::newRow("hyphen sorts below the stop")
            << QStringLiteral("x-") << QStringLiteral("x-");
        QTest::newRow("slash sorts above the stop")
            << QStringLiteral("x/") << QStringLiteral("x/.");
        QTest::newRow("digit") << QStringLiteral("x1") << QStringLiteral("x1.");
        QTest::newRow("cyrillic") << QStringLiteral("Ошибка записи")
                                  << QStringLiteral("Ошибка записи.");
        QTest::newRow("cyrillic yo") << QStringLiteral("всё") << QStringLiteral("всё.");
        // A closing guillemet lies far above '.' in Unicode, so it gets a stop, unlike the closing
        // parenthesis.
        QTest::newRow("closing guillemet") << QStringLiteral("«x»") << QStringLiteral("«x».");
    }
    void standardTextAddsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(StandardExceptionText(message), shown);
    }

    void currentMessageOfAppErrorAndOfAnythingElse() {
        try {
            throw AppError(QStringLiteral("сообщение"));
        } catch (...) {
            QCOMPARE(CurrentExceptionMessage(), QStringLiteral("сообщение"));
        }
        try {
            throw 42;
        } catch (...) {
            QCOMPARE(CurrentExceptionMessage(), QString());
        }
        // Only AppError carries text meant to be shown; a standard exception's what() must not
        // come through, so the result is empty, as for the int.
        try {
            throw std::runtime_error("english text");
        } catch (...) {
            QCOMPARE(CurrentExceptionMessage(), QString());
        }
    }
};

QTEST_GUILESS_MAIN(AppErrorTest)
#include "app_error_test.moc"
