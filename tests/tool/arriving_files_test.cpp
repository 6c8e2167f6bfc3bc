// check, export, render and import on what a committee receives: a named pipe, a device, a sparse
// giant and passports saved or downloaded under other names. Nothing hangs a command, and nothing
// is passed over without a word.
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestFiles.h"

// Each data row starts from the folder that init() makes, with one good passport in it; Arrive()
// adds what the row is about, and one ewz command then runs over the result. The row holds the
// exit code and the pieces of output that must appear.
class ArrivingFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void everyCommandNamesWhatArrives_data();
    void everyCommandNamesWhatArrives();

private:
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    void Arrive(const QString& arrival);
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

const QStringList kCommands{QStringLiteral("check"), QStringLiteral("export"),
                            QStringLiteral("render"), QStringLiteral("import")};

QStringList CommandLine(const QString& command, const QStringList& paths) {
    QStringList arguments{command};
    arguments << paths;
    if (command == QLatin1String("export")) {
        arguments << QStringLiteral("--works") << QStringLiteral("works.csv");
    } else if (command == QLatin1String("import")) {
        arguments << QStringLiteral("--db") << QStringLiteral("base.sqlite");
    }
    return arguments;
}

// The title keeps the passports apart: they share their authors, and the same title by the same
// authors counts as one work, which would upset the totals expected below.
PassportDocumentInput Titled(const QString& title) {
    PassportDocumentInput input = PlainPassport();
    input.title = title;
    return input;
}

}  // namespace

// QtTest calls this before each data row. Replacing m_folder deletes the folder of the row before,
// with the pipe, link or giant in it.
void ArrivingFilesTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), PlainPassport());
}

// Adds the arrival beside in/a.ewz.xml. A name not listed here adds nothing, which the rows with
// an empty arrival rely on.
void ArrivingFilesTest::Arrive(const QString& arrival) {
#ifdef Q_OS_UNIX
    if (arrival == QLatin1String("a pipe")) {
        QCOMPARE(
            ::mkfifo(QFile::encodeName(Path(QStringLiteral("in/b.ewz.xml"))).constData(), 0600), 0);
    } else if (arrival == QLatin1String("a device behind a link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), Path(QStringLiteral("in/b.ewz.xml"))));
    } else if (arrival == QLatin1String("a sparse giant")) {
        // resize() sets the length without writing data, so a file system with sparse files spends
        // hardly any space on it. 20 × 1024 × 1024 × 1024 gives the 21474836480 bytes of the
        // expected message; LL keeps the product from overflowing an int.
        QFile giant(Path(QStringLiteral("in/b.ewz.xml")));
        QVERIFY(giant.open(QIODevice::WriteOnly) && giant.resize(20LL * 1024 * 1024 * 1024));
    }
#endif
    if (arrival == QLatin1String("passports under other names")) {
        WriteFixture(Path(QStringLiteral("in/Работа.xml")), Titled(QStringLiteral("Первая")));
        WriteFixture(Path(QStringLiteral("in/Работа.ewz (1).xml")),
                     Titled(QStringLiteral("Вторая")));
        WriteFixture(Path(QStringLiteral("in/Работа.ewz.xml.txt")),
                     Titled(QStringLiteral("Третья")));
        // Beside them what is no passport under any name.
        WriteAll(Path(QStringLiteral("in/notes.xml")), "<?xml version=\"1.0\"?><notes/>");
        // Neither of these two is counted: the expected totals of 4 are a.ewz.xml and the three
        // renamed passports.
        WriteAll(Path(QStringLiteral("in/preview.ewz.xsl")), "<xsl:stylesheet/>");
    }
}

void ArrivingFilesTest::everyCommandNamesWhatArrives_data() {
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");  // what the output of both streams holds
    const QStringList in{QStringLiteral("in")};
    const QString b = Shown(QStringLiteral("in/b.ewz.xml: "));
    // The keys go to Arrive() as the row's arrival, so they must be exactly the strings it
    // compares with.
    const std::map<QString, QStringList> said{
        {QStringLiteral("a pipe"), {b, QStringLiteral("именованный канал [unreadable]")}},
        {QStringLiteral("a device behind a link"),
         {b, QStringLiteral("ссылка ведёт за пределы папки [unreadable]")}},
        {QStringLiteral("a sparse giant"),
         {b, QStringLiteral("файл занимает 21474836480 байт, а паспорт работы не бывает больше")}},
    };
    for (const QString& command : kCommands) {
#ifdef Q_OS_UNIX
        for (const auto& [arrival, lines] : said) {
            // One refused file makes the exit code 1 for each command, although a.ewz.xml beside
            // it is good.
            QTest::addRow("%s, %s", qPrintable(arrival), qPrintable(command))
                << arrival << CommandLine(command, in) << 1 << lines;
        }
        // Named on the command line, a device is refused without being read.
        QTest::addRow("a device named, %s", qPrintable(command))
            << QString() << CommandLine(command, {QStringLiteral("/dev/zero")}) << 1
            << QStringList{QStringLiteral("/dev/zero: "),
                           QStringLiteral("это не файл, а устройство")};
#endif
        // Read and named with a note; the table, the pages and the database get them.
        QStringList named;
        for (const char* name : {"Работа.xml", "Работа.ewz (1).xml", "Работа.ewz.xml.txt"}) {
            named << Shown(QStringLiteral("in/%1: ").arg(QString::fromUtf8(name)));
        }
        named << QStringLiteral(
            "паспорт под другим именем: имя файла паспорта должно "
            "оканчиваться на «.ewz.xml» [file-name]");
        if (command == QLatin1String("check")) {
            named << QStringLiteral("Проверено файлов: 4; без замечаний: 1; с замечаниями: 3;");
        } else if (command == QLatin1String("render")) {
            // A final .xml becomes .xhtml, while the name ending in .txt is kept whole and gets
            // .xhtml added, so the three pages do not overwrite one another.
            named << Shown(QStringLiteral("in/Работа.xhtml\n"))
                  << Shown(QStringLiteral("in/Работа.ewz (1).xhtml\n"))
                  << Shown(QStringLiteral("in/Работа.ewz.xml.txt.xhtml\n"))
                  << QStringLiteral("страниц записано: 4; не записано: 0.");
        } else if (command == QLatin1String("import")) {
            named << QStringLiteral("добавлено работ: 4;");
        }
        // The wrong name is a problem to check, which exits with 1; the other commands note it,
        // take the passport all the same and exit with 0.
        QTest::addRow("passports under other names, %s", qPrintable(command))
            << QStringLiteral("passports under other names") << CommandLine(command, in)
            << (command == QLatin1String("check") ? 1 : 0) << named;
    }
}

void ArrivingFilesTest::everyCommandNamesWhatArrives() {
    QFETCH(QString, arrival);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    Arrive(arrival);
    // A command that waits for the pipe, or reads the device or the giant, fails by the timeout.
    const EwzRun run =
        RunEwz(arguments, m_folder->path(), {}, EwzStreams::Merged, std::chrono::seconds(60));
    const QString out = QString::fromUtf8(run.out);
    // The exit code is checked with the whole output as the message, so that a failure shows what
    // the command said.
    QVERIFY2(run.exitCode == exitCode, qPrintable(out));
    for (const QString& line : said) {
        QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + out));
    }
}

QTEST_GUILESS_MAIN(ArrivingFilesTest)
#include "arriving_files_test.moc"
