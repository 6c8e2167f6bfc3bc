/*
 * Runs ewz id on values from arguments and stdin and compares the exit code, stdout and stderr.
 * The rows cover its two uses: completing a seven-digit beginning with two check digits, and
 * checking a whole ID with --check. Code 0 means that each value was accepted, 1 that at least one
 * was refused, 2 that the command line itself was wrong. A separate test merges both streams,
 * since their relative order is lost when they are captured apart.
 */
#include <QTest>

#include "EwzRun.h"

class IdCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void linesKeepTheOrderOfValues();
};

namespace {

// The line of a refused value, named as typed ("строка N: " before it when read from stdin).
QByteArray WrongId(const char* value) {
    return QStringLiteral("Введен ошибочный ID «%1»\n").arg(QString::fromUtf8(value)).toUtf8();
}
// The refusal when an ID is to be completed; WrongId is the one for --check.
QByteArray WrongBody(const char* value) {
    return QStringLiteral("Ошибочное начало ID «%1»: нужны семь цифр, первая не 0\n")
        .arg(QString::fromUtf8(value))
        .toUtf8();
}

}  // namespace

void IdCommandTest::outcomes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");  // "usage" stands for the usage text

    const auto args = [](const char* line) {
        // A bar separates the arguments because the values themselves hold spaces and hyphens.
        // Empty parts are kept: a bar at the end gives an empty last argument, which the "blank
        // argument" row relies on.
        return QString::fromUtf8(line).split(QLatin1Char('|'));
    };
    // The beginning 1234567 gets the check digits 98, and the nine digits are written in threes:
    // 123-456-798.
    QTest::newRow("body") << args("id|1234567") << QByteArray() << 0 << QByteArray("123-456-798\n")
                          << QByteArray();
    // The check pair is always two digits: 5550001 gets 05 and 1000247 gets 00, and a dropped zero
    // would spoil the grouping.
    QTest::newRow("bodies with a leading-zero check pair")
        << args("id|7654321|5550001|1000247") << QByteArray() << 0
        << QByteArray("765-432-193\n555-000-105\n100-024-700\n") << QByteArray();
    QTest::newRow("body with separators")
        << args("id|123-456 7") << QByteArray() << 0 << QByteArray("123-456-798\n") << QByteArray();
    QTest::newRow("body too short")
        << args("id|123456") << QByteArray() << 1 << QByteArray() << WrongBody("123456");
    QTest::newRow("body starting with 0")
        << args("id|0123456") << QByteArray() << 1 << QByteArray() << WrongBody("0123456");
    // A refused value does not stop the run: the one after it is still completed, and only the
    // exit code and stderr tell of the failure.
    QTest::newRow("one bad body among good")
        << args("id|1234567|12a4567|7654321") << QByteArray() << 1
        << QByteArray("123-456-798\n765-432-193\n") << WrongBody("12a4567");
    // The argument "-" stands for the lines of stdin, which may end in CR LF or LF.
    QTest::newRow("bodies from stdin") << args("id|-") << QByteArray("1234567\r\n7654321\n") << 0
                                       << QByteArray("123-456-798\n765-432-193\n") << QByteArray();

    QTest::newRow("check stored form") << args("id|--check|123-456-798") << QByteArray() << 0
                                       << QByteArray("123-456-798\n") << QByteArray();
    QTest::newRow("check digits only and spaced")
        << args("id|--check|123456798|123 456 798") << QByteArray() << 0
        << QByteArray("123-456-798\n123-456-798\n") << QByteArray();
    QTest::newRow("check wrong digits") << args("id|--check|123-456-789") << QByteArray() << 1
                                        << QByteArray() << WrongId("123-456-789");
    QTest::newRow("check digits 05 typed as 50")
        << args("id|--check|555-000-105|555-000-150") << QByteArray() << 1
        << QByteArray("555-000-105\n") << WrongId("555-000-150");
    QTest::newRow("check digits hold but the dialog refuses a leading 0")
        << args("id|--check|012-345-607") << QByteArray() << 1 << QByteArray()
        << WrongId("012-345-607");
    // The lines of stdin take the place of the "-", between the arguments around it. The line
    // number counts within stdin alone, so the second line is 2 although one argument came before.
    QTest::newRow("check from stdin between arguments")
        << args("id|--check|100-018-799|-|600000007") << QByteArray("765-432-193\n123 456 789\n")
        << 1 << QByteArray("100-018-799\n765-432-193\n600-000-007\n")
        << "строка 2: " + WrongId("123 456 789");
    // Blank lines count, so that the number is the line an editor shows; a tab is shown as \t.
    QTest::newRow("the lines of refused values from stdin")
        << args("id|--check|-") << QByteArray("\n123-456-798\n\n12\t3\n765 432 193\n") << 1
        << QByteArray("123-456-798\n765-432-193\n") << "строка 4: " + WrongId("12\\t3");
    // A line of nothing but a space, a tab and CR counts as blank too, and blank lines do not
    // affect the exit code.
    QTest::newRow("blank lines from stdin are skipped")
        << args("id|--check|-") << QByteArray("\n123-456-798\n \t\r\n\n765 432 193\n\n") << 0
        << QByteArray("123-456-798\n765-432-193\n") << QByteArray();
    QTest::newRow("blank last line of bodies from stdin")
        << args("id|-") << QByteArray("1234567\r\n\r\n") << 0 << QByteArray("123-456-798\n")
        << QByteArray();
    // Blank lines are skipped on stdin only; an empty argument is a value and is refused.
    QTest::newRow("blank argument still fails") << args("id|--check|123-456-798|") << QByteArray()
                                                << 1 << QByteArray("123-456-798\n") << WrongId("");

    QTest::newRow("no command") << QStringList() << QByteArray() << 2 << QByteArray()
                                << QByteArray("usage");
    QTest::newRow("unknown command")
        << args("identify|1234567") << QByteArray() << 2 << QByteArray() << QByteArray("usage");
    QTest::newRow("id without values")
        << args("id") << QByteArray() << 2 << QByteArray() << QByteArray("usage");
    QTest::newRow("check without values")
        << args("id|--check") << QByteArray() << 2 << QByteArray() << QByteArray("usage");
    QTest::newRow("unknown option") << args("id|--verify|123-456-798") << QByteArray() << 2
                                    << QByteArray() << QByteArray("usage");
    // Options are taken only before the values. Stdout must stay empty, so the command line has to
    // be judged before the first value is printed.
    QTest::newRow("option after values")
        << args("id|1234567|--check") << QByteArray() << 2 << QByteArray() << QByteArray("usage");
}

void IdCommandTest::outcomes() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // No working folder is needed, since the command is given no files.
    const EwzRun run = RunEwz(arguments, {}, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    // Only the beginning of the usage text is compared, so a change further down in it does not
    // touch these rows.
    if (err == "usage") {
        // One line naming the mistake, then the usage.
        QVERIFY2(run.err.startsWith("ewz: "), run.err.constData());
        // Skips the first line. With no line break indexOf gives -1 and the whole text is
        // compared, which starts with "ewz: " and so fails.
        QVERIFY2(
            run.err.mid(run.err.indexOf('\n') + 1).startsWith("Использование:\n  ewz id НАЧАЛО..."),
            run.err.constData());
    } else {
        QCOMPARE(run.err, err);
    }
}

// Scripts read both streams together: a failed value's line stands where the value stood.
void IdCommandTest::linesKeepTheOrderOfValues() {
    const EwzRun run =
        RunEwz({QStringLiteral("id"), QStringLiteral("--check"), QStringLiteral("-")}, {},
               "123456798\n123456789\n765432193\n", EwzStreams::Merged);
    QCOMPARE(run.exitCode, 1);
    // The refused value is the second of three, so its line must stand between the two good ones.
    // If stdout were held back until the end while stderr was written at once, it would come
    // first.
    QCOMPARE(run.out, "123-456-798\nстрока 2: " + WrongId("123456789") + "765-432-193\n");
}

QTEST_GUILESS_MAIN(IdCommandTest)
#include "id_command_test.moc"
