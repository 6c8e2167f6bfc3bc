/*
 * Runs the ewz program with command lines that need no input files and compares its exit code,
 * standard output and standard error with fixed Russian texts. Help and version requests must exit
 * with 0 and leave standard error empty; wrong arguments must exit with 2 and leave standard
 * output empty. The data functions supply the rows, and the matching test functions start one ewz
 * process for each row through RunEwz.
 */
#include <QTest>

#include "EwzRun.h"

// Qt Test runs the private slots as tests in the order of their declaration. A slot whose name
// ends in _data fills the table for the slot without that ending, which then runs once per row.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void helpIsRussianWithExitCodes();
    void wrongArguments_data();
    void wrongArguments();
};

namespace {

QStringList Args(const char* line) {
    // The bar separates arguments, so one argument may hold spaces. Empty parts are dropped:
    // "check|-x|a" gives three arguments, and "" gives none at all, which is how the row "nothing"
    // runs ewz without arguments.
    return QString::fromUtf8(line).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

}  // namespace

void CommandLineTest::helpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");  // what standard output begins with
    QTest::newRow("--help") << Args("--help")
                            << QStringLiteral("Использование:\n  ewz id НАЧАЛО...");
    QTest::newRow("-h") << Args("-h") << QStringLiteral("Использование:\n");
    QTest::newRow("help") << Args("help") << QStringLiteral("Использование:\n");
    QTest::newRow("--version") << Args("--version") << QStringLiteral("ewz " VELMORA_VERSION "\n");
    for (const char* command : {"id", "picture", "check", "export", "render", "help"}) {
        // Both spellings, "help id" and "id --help", must open with the same line. The space after
        // the command keeps the general help, where a line break follows the colon, from passing
        // as the help of one command.
        const QString start = QStringLiteral("Использование: ewz %1 ").arg(QLatin1String(command));
        QTest::newRow(qPrintable(QStringLiteral("help %1").arg(QLatin1String(command))))
            << QStringList{QStringLiteral("help"), QLatin1String(command)} << start;
        QTest::newRow(qPrintable(QStringLiteral("%1 --help").arg(QLatin1String(command))))
            << QStringList{QLatin1String(command), QStringLiteral("--help")} << start;
    }
}

void CommandLineTest::helpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);
    const EwzRun run = RunEwz(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(QString::fromUtf8(run.out).startsWith(start), run.out.constData());
}

void CommandLineTest::helpIsRussianWithExitCodes() {
    for (const char* command : {"", "id", "picture", "check", "export", "render", "help"}) {
        // The empty name stands for the general help, which is asked for by "help" with no second
        // argument.
        const EwzRun run =
            RunEwz(*command == '\0' ? Args("help")
                                    : QStringList{QStringLiteral("help"), QLatin1String(command)});
        const QString text = QString::fromUtf8(run.out);
        QVERIFY2(text.contains(QStringLiteral("Код выхода: 0")), qPrintable(text));
        QVERIFY2(
            !text.contains(QStringLiteral("Exit code")) && !text.contains(QStringLiteral("usage")),
            qPrintable(text));
    }
}

void CommandLineTest::wrongArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");  // the first line of standard error
    QTest::newRow("nothing") << Args("") << QStringLiteral("ewz: не указана команда");
    QTest::newRow("unknown option")
        << Args("--bogus") << QStringLiteral("ewz: неизвестный параметр «--bogus»");
    QTest::newRow("unknown command")
        << Args("verify|a.ewz.xml") << QStringLiteral("ewz: неизвестная команда «verify»");
    QTest::newRow("help of no command")
        << Args("help|verify") << QStringLiteral("ewz: неизвестная команда «verify»");
    QTest::newRow("check without paths")
        << Args("check") << QStringLiteral("ewz: не указан ни один файл или папка");
    QTest::newRow("check with an unknown format")
        << Args("check|--format|xml|a")
        << QStringLiteral("ewz: неизвестный формат «xml»: нужен text или json");
    QTest::newRow("check's option without its value")
        << Args("check|a|--format") << QStringLiteral("ewz: параметру «--format» нужно значение");
    QTest::newRow("check with an unknown short option")
        << Args("check|-x|a") << QStringLiteral("ewz: неизвестный параметр «-x»");
    QTest::newRow("export without a table")
        << Args("export|a")
        << QStringLiteral("ewz: нужен --works FILE.csv, --people FILE.csv или оба");
    // The two paths differ as strings but name one file, so a plain comparison of the arguments
    // would not be enough to pass this row.
    QTest::newRow("export into one file twice")
        << Args("export|a|--works|t.csv|--people|./t.csv")
        << QStringLiteral("ewz: таблицы работ и людей нужно писать в разные файлы");
    QTest::newRow("render without paths")
        << Args("render|-o|out") << QStringLiteral("ewz: не указан ни один файл или папка");
    QTest::newRow("picture with one file")
        << Args("picture|in.jpg")
        << QStringLiteral("ewz: нужны два файла: исходный рисунок и файл для записи");
    QTest::newRow("id option after values")
        << Args("id|1234567|--check")
        << QStringLiteral("ewz: параметр «--check» стоит после значений");
}

void CommandLineTest::wrongArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const EwzRun run = RunEwz(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    // Without a line break indexOf gives -1. Then left(-1) and mid(0) both return the whole text,
    // so a lone error line passes the comparison but fails the check for the usage text below.
    const qsizetype lineEnd = err.indexOf(QLatin1Char('\n'));
    QCOMPARE(err.left(lineEnd), error);
    // The general usage follows the error line even when the mistake is in the arguments of one
    // command, such as check or export.
    QVERIFY2(err.mid(lineEnd + 1).startsWith(QStringLiteral("Использование:\n  ewz id НАЧАЛО...")),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
