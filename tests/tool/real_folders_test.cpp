// ewz check, export and render on folders as the committee receives them: names from Windows' zip
// and FAT sticks, links, pipes, folders too deep or closed, names with line breaks.
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "FileNames.h"
#include "PassportFixture.h"
#include "TestFiles.h"

// Each test builds a small tree in a fresh temporary folder and runs ewz with that folder as its
// working directory, so the paths expected in the output are relative and the same on every run.
// Tests that need POSIX names, links, pipes or modes compile to a QSKIP elsewhere.
class RealFoldersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void namesInCyrillicCodePages();
    void staysInsideTheGivenFoldersAndReadsEachFileOnce();
    void foldersThatCannotBeEnteredAreListed();
    void aFileThatBlocksNeverStopsTheRun();
    void controlCharactersInNamesStayInTheirLine();
    void exportsAPassportReachedTwiceOnce();
    void renderRefusesPagesTheFileSystemTakesForOne();
    void renderWritesNoPageForARefusedPicture_data();
    void renderWritesNoPageForARefusedPicture();

private:
    // Absolute path of a name in the test's folder; the name may contain slashes. Calls made by
    // the test itself need it, since only the ewz process is started inside that folder.
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// "Работа" as Windows' zip stores it (CP866) and as a FAT stick holds it (Windows-1251).
const QByteArray kWorkCp866 = "\x90\xA0\xA1\xAE\xE2\xA0";
// Neither spelling is valid UTF-8: here D0 opens a two-byte sequence that E0 can't continue, and
// the CP866 one begins with 90, a continuation byte. A plain conversion to QString would lose
// them.
const QByteArray kWorkWindows1251 = "\xD0\xE0\xE1\xEE\xF2\xE0";

// The helpers serve slots that only Unix runs (its file system keeps a name's bytes as they are).
[[maybe_unused]] QString ByteName(const QByteArray& bytes) {
    return FileNameFromNative(bytes);
}

// file → codes of the JSON Lines of ewz check, in the order printed.
using Verdicts = QList<QPair<QString, QStringList>>;

// A line that isn't a JSON object still adds an entry, with an empty name and no codes, so stray
// output makes the comparison fail instead of passing unseen.
[[maybe_unused]] Verdicts VerdictsOf(const QByteArray& out) {
    Verdicts verdicts;
    // Output that ends in a line break leaves an empty last piece, which is skipped.
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QStringList codes;
        for (const auto& problem : object.value(QStringLiteral("problems")).toArray()) {
            codes << problem.toObject().value(QStringLiteral("code")).toString();
        }
        verdicts.append({object.value(QStringLiteral("file")).toString(), codes});
    }
    return verdicts;
}

[[maybe_unused]] QString Details(const QByteArray& out) {
    return QString::fromUtf8(out);
}

#ifdef Q_OS_UNIX
// Runs ewz with arguments given as bytes (QProcess would pass them as UTF-8), through the shell's
// printf with octal escapes.
EwzRun RunEwzWithBytes(const QList<QByteArray>& arguments, const QString& folder) {
    // The second element is kept free for the script, which is complete only after the loop. The
    // program's path follows it as $0, and the escaped arguments come after that as $1, $2 and so
    // on.
    QStringList shellArguments{QStringLiteral("-c"), QString(), QStringLiteral(VELMORA_EWZ_PATH)};
    // With exec the shell becomes ewz, so the exit code read below is the program's own and kill
    // reaches it directly.
    QString script = QStringLiteral("exec \"$0\"");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString escaped;
        for (const char c : arguments[i]) {
            // Each byte becomes a backslash, 0 and three octal digits, so 0x90 is passed as \0220.
            // That is plain ASCII, which QProcess can't alter. The cast keeps bytes above 0x7F
            // from turning negative.
            escaped +=
                QStringLiteral("\\0%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
        }
        shellArguments << escaped;
        // For the first argument this adds "$(printf '%b' "$1")"; the outer quotes keep a name
        // with spaces in one piece. Two limits follow for callers: a line break at the end of an
        // argument is dropped by the substitution, and nine arguments are the most, since a shell
        // reads $10 as $1 followed by 0.
        script += QStringLiteral(" \"$(printf '%b' \"$%1\")\"").arg(i + 1);
    }
    shellArguments[1] = script;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), shellArguments);
    EwzRun run;
    // Also false when the shell can't be started. The second wait collects the killed process
    // before the QProcess is destroyed, and the run goes back without a result filled in.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
#endif

}  // namespace

void RealFoldersTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Qt Test calls this after a failed test as well, so the trees below are removed in either case.
void RealFoldersTest::cleanup() {
#ifdef Q_OS_UNIX
    // rm takes names of any bytes and trees below any path length, which QDir does not.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_folder->path()});
#endif
    // Must follow rm, which needs the path. On other systems the destructor does the removal.
    m_folder.reset();
}

void RealFoldersTest::namesInCyrillicCodePages() {
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("zip")));
    // Made by the system call, which takes the name's bytes as they are; mkpath would encode the
    // name as UTF-8.
    QCOMPARE(
        ::mkdir(NativeFileName(Path(QStringLiteral("zip/") + ByteName(kWorkCp866))).constData(),
                0700),
        0);
    WriteFixture(Path(QStringLiteral("zip/") + ByteName(kWorkCp866 + ".ewz.xml")), PlainPassport());
    PassportDocumentInput other = PlainPassport();
    other.title = QStringLiteral("Вторая работа");
    WriteFixture(Path(QStringLiteral("zip/") + ByteName(kWorkCp866) + QStringLiteral("/a.ewz.xml")),
                 other);
    other.title = QStringLiteral("Третья работа");
    WriteFixture(Path(QStringLiteral("zip/") + ByteName(kWorkWindows1251 + ".ewz.xml")), other);

    const EwzRun run = RunEwzWithBytes({"check", "--format", "json", "zip"}, m_folder->path());
    QCOMPARE(run.exitCode, 0);
    // Two of the three names read the same once decoded, so only the note on the encoding tells
    // the user which file is meant. The list fixes the order too.
    QCOMPARE(VerdictsOf(run.out),
             Verdicts({{Shown(QStringLiteral("zip/Работа/a.ewz.xml (имя в кодировке CP866)")), {}},
                       {QStringLiteral("zip/Работа.ewz.xml (имя в кодировке CP866)"), {}},
                       {QStringLiteral("zip/Работа.ewz.xml (имя в кодировке Windows-1251)"), {}}}));

    // Named on the command line by its bytes, the file is the one it names.
    const EwzRun named =
        RunEwzWithBytes({"check", "zip/" + kWorkCp866 + ".ewz.xml"}, m_folder->path());
    QCOMPARE(named.exitCode, 0);
    QVERIFY2(named.out.startsWith("Проверено файлов: 1; без замечаний: 1;"), named.out.constData());

    const EwzRun exported =
        RunEwzWithBytes({"export", "zip", "--works", "works.csv"}, m_folder->path());
    QCOMPARE(exported.exitCode, 0);
    const QString works = QString::fromUtf8(ReadAll(Path(QStringLiteral("works.csv"))));
    QVERIFY2(works.contains(QStringLiteral("zip/Работа.ewz.xml (имя в кодировке Windows-1251)")),
             qPrintable(works));

    // Pages beside the passports, and in an output folder of such a name, by the names' bytes.
    const EwzRun rendered = RunEwzWithBytes({"render", "zip"}, m_folder->path());
    QVERIFY2(rendered.exitCode == 0, rendered.err.constData());
    const EwzRun into =
        RunEwzWithBytes({"render", "-o", "pages/" + kWorkCp866, "zip"}, m_folder->path());
    QVERIFY2(into.exitCode == 0, into.err.constData());
    // One page beside a passport, one in the folder with a CP866 name, and one in the output
    // folder, which render has to create itself. The ending .xml gives way to .xhtml.
    for (const QString& page :
         {QStringLiteral("zip/") + ByteName(kWorkCp866 + ".ewz.xhtml"),
          QStringLiteral("zip/") + ByteName(kWorkCp866) + QStringLiteral("/a.ewz.xhtml"),
          QStringLiteral("pages/") + ByteName(kWorkCp866) + QLatin1Char('/') +
              ByteName(kWorkCp866 + ".ewz.xhtml")}) {
        // Asked by bytes, so a page written under a converted name doesn't count as found.
        QVERIFY2(::access(NativeFileName(Path(page)).constData(), F_OK) == 0,
                 qPrintable(ShownFileName(page) + QLatin1Char('\n') +
                            QString::fromUtf8(rendered.err + into.err)));
    }
#else
    QSKIP("Windows holds every name in UTF-16");
#endif
}

void RealFoldersTest::staysInsideTheGivenFoldersAndReadsEachFileOnce() {
#ifdef Q_OS_UNIX
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkpath(QStringLiteral("in/sub")) && folder.mkpath(QStringLiteral("elsewhere")));
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), PlainPassport());
    PassportDocumentInput other = PlainPassport();
    other.title = QStringLiteral("Вторая работа");
    WriteFixture(Path(QStringLiteral("in/sub/b.ewz.xml")), other);
    other.title = QStringLiteral("Чужая работа");
    WriteFixture(Path(QStringLiteral("elsewhere/c.ewz.xml")), other);
    other.title = QStringLiteral("Работа под другим именем");
    WriteFixture(Path(QStringLiteral("in/sub/d.txt")), other);
    const auto link = [&](const char* target, const char* name) {
        QVERIFY(QFile::link(QString::fromUtf8(target), Path(QString::fromUtf8(name))));
    };
    link("../elsewhere", "in/to-folder-outside");
    link("../elsewhere/c.ewz.xml", "in/to-file-outside.ewz.xml");
    link("/proc", "in/proc");
    // Points from in/sub back to in, so a walk that followed it blindly would never end.
    link("..", "in/sub/loop");
    link("sub", "in/sub-again");
    link("a.ewz.xml", "in/same-as-a.ewz.xml");
    link("sub/d.txt", "in/d.ewz.xml");
    // A hard link is no link to follow but a second name of equal standing, so the two can be
    // known as one file only by its identity, not by comparing resolved paths.
    QCOMPARE(::link(QFile::encodeName(Path(QStringLiteral("in/a.ewz.xml"))).constData(),
                    QFile::encodeName(Path(QStringLiteral("in/sub/hard.ewz.xml"))).constData()),
             0);

    const QString outside = QStringLiteral("ссылка ведёт за пределы папки");
    // The same file in two spellings, then the same folder twice, so that repeats come from the
    // command line as well as from the links.
    const EwzRun run = RunEwz(
        {QStringLiteral("check"), QStringLiteral("--format=json"), QStringLiteral("in/a.ewz.xml"),
         QStringLiteral("./in/a.ewz.xml"), QStringLiteral("in"), QStringLiteral("in/")},
        m_folder->path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    const QStringList unreadable{QStringLiteral("unreadable")};
    // The link to a text file inside is read as that file; every other file once, where the walk
    // first reaches it; the links out are listed, not followed.
    QCOMPARE(VerdictsOf(run.out),
             Verdicts({{QStringLiteral("in/a.ewz.xml"), {}},
                       {QStringLiteral("in/sub/d.txt"), {}},
                       {QStringLiteral("in/proc"), unreadable},
                       {QStringLiteral("in/sub/b.ewz.xml"), {}},
                       {QStringLiteral("in/to-file-outside.ewz.xml"), unreadable},
                       {QStringLiteral("in/to-folder-outside"), unreadable}}));
    // The code unreadable has several causes; the count shows that all three entries above were
    // refused for leading outside.
    QCOMPARE(Details(run.out).count(outside), 3);

    // Nothing is written outside either.
    const EwzRun render =
        RunEwz({QStringLiteral("render"), QStringLiteral("in")}, m_folder->path());
    // The links out of the folder make the run fail, yet the pages of the readable passports are
    // written, as the checks below show.
    QCOMPARE(render.exitCode, 1);
    QCOMPARE(QDir(Path(QStringLiteral("elsewhere"))).entryList(QDir::Files),
             QStringList({QStringLiteral("c.ewz.xml")}));
    QVERIFY(QFile::exists(Path(QStringLiteral("in/sub/b.ewz.xhtml"))));
    // The page lies beside the file the link leads to, not beside the link, and a name without the
    // .xml ending gets .xhtml added to it.
    QVERIFY(QFile::exists(Path(QStringLiteral("in/sub/d.txt.xhtml"))));

    // A link named on the command line is the user's own choice.
    const EwzRun chosen = RunEwz({QStringLiteral("check"), QStringLiteral("in/to-folder-outside"),
                                  QStringLiteral("in/to-file-outside.ewz.xml")},
                                 m_folder->path());
    // Both arguments lead to c.ewz.xml, so following them gives one file checked and exit code 0,
    // where the same links met during the walk were refused.
    QCOMPARE(chosen.exitCode, 0);
    QVERIFY2(chosen.out.startsWith("Проверено файлов: 1;"), chosen.out.constData());
#else
    QSKIP("symbolic links need rights that a Windows user rarely has");
#endif
}

void RealFoldersTest::foldersThatCannotBeEnteredAreListed() {
#ifdef Q_OS_UNIX
    // Deeper than the longest path the system takes, made one level at a time.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in/closed")));
    WriteFixture(Path(QStringLiteral("in/closed/a.ewz.xml")), PlainPassport());
    // 25 levels of 200 letters and a slash make 5025 bytes, more than the 4096 that Linux allows
    // in a path.
    const QByteArray level(200, 'd');
    int parent = ::open(QFile::encodeName(Path(QStringLiteral("in"))).constData(), O_DIRECTORY);
    QVERIFY(parent >= 0);
    for (int depth = 0; depth < 25; ++depth) {
        // One name at a time, relative to an open descriptor, so no call here ever needs the full
        // path that the system would refuse.
        QCOMPARE(::mkdirat(parent, level.constData(), 0700), 0);
        const int child = ::openat(parent, level.constData(), O_DIRECTORY);
        ::close(parent);
        // The parent was closed just before, so a single descriptor is carried down however deep
        // the tree gets.
        parent = child;
        QVERIFY(parent >= 0);
    }
    const int file = ::openat(parent, "deep.ewz.xml", O_CREAT | O_WRONLY, 0600);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(parent);
    // Only after the fixture is written, as nothing can be added to the folder from here on by an
    // ordinary user.
    QVERIFY(QFile::setPermissions(Path(QStringLiteral("in/closed")), {}));
    // The superuser enters a folder whatever its mode, so the message about closed is not demanded
    // then.
    const bool root = ::geteuid() == 0;

    const EwzRun run = RunEwz({QStringLiteral("check"), QStringLiteral("in")}, m_folder->path());
    // Restored before the first check: a failing check returns at once, and rm could not empty a
    // closed folder during cleanup.
    QFile::setPermissions(Path(QStringLiteral("in/closed")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(run.exitCode, 1);
    const QString out = Details(run.out);
    QVERIFY2(out.contains(QStringLiteral("путь длиннее, чем допускает система [unreadable]")),
             qPrintable(out));
    QVERIFY2(root || out.contains(QStringLiteral("in/closed: папку не удается прочитать: нет "
                                                 "доступа [unreadable]")),
             qPrintable(out));
#else
    QSKIP("folder modes and path lengths as POSIX has them");
#endif
}

void RealFoldersTest::aFileThatBlocksNeverStopsTheRun() {
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
    // Nothing ever opens this pipe for writing, so a plain open for reading would wait forever.
    QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("in/pipe"))).constData(), 0600), 0);
    // The link's name has a passport's ending, which brings the pipe into the walk; the output is
    // expected to name its target, in/pipe.
    QVERIFY(QFile::link(QStringLiteral("pipe"), Path(QStringLiteral("in/pipe.ewz.xml"))));
    WriteFixture(Path(QStringLiteral("in/z.ewz.xml")), PlainPassport());
    QStringList arguments{QStringLiteral("check"), QStringLiteral("in")};
    // The kernel's log blocks a reader until the kernel writes; only the superuser may open it.
    const bool kernelLog = ::geteuid() == 0 && QFile::exists(QStringLiteral("/proc/kmsg"));
    if (kernelLog) {
        QVERIFY(QFile::link(QStringLiteral("/proc/kmsg"), Path(QStringLiteral("kmsg.ewz.xml"))));
        // Put right after check, ahead of the folder. The link leads outside, and naming it on the
        // command line is what lets it be followed.
        arguments.insert(1, QStringLiteral("kmsg.ewz.xml"));
    }
    // The time limit turns a run that blocks into a failed test instead of a hung one.
    const EwzRun run =
        RunEwz(arguments, m_folder->path(), {}, EwzStreams::Separate, std::chrono::seconds(30));
    QCOMPARE(run.exitCode, 1);
    const QString out = Details(run.out);
    QVERIFY2(out.contains(QStringLiteral("in/pipe: ")) &&
                 out.contains(QStringLiteral("именованный канал [unreadable]")),
             qPrintable(out));
    // The pipe and z.ewz.xml make two, the kernel's log a third; only z.ewz.xml is without
    // remarks.
    QVERIFY2(out.contains(kernelLog ? QStringLiteral("Проверено файлов: 3; без замечаний: 1;")
                                    : QStringLiteral("Проверено файлов: 2; без замечаний: 1;")),
             qPrintable(out));
#else
    QSKIP("named pipes as POSIX has them");
#endif
}

void RealFoldersTest::controlCharactersInNamesStayInTheirLine() {
#ifdef Q_OS_UNIX
    PassportDocumentInput input = PlainPassport();
    // The empty description causes exactly one remark, so the file's name has to be printed.
    input.description.clear();
    // A name that would print a line of its own that looks like a verdict.
    WriteFixture(Path(QStringLiteral("a.ewz.xml: все в порядке\nb.ewz.xml")), input);
    const EwzRun run = RunEwz({QStringLiteral("check"), QStringLiteral(".")}, m_folder->path());
    QCOMPARE(run.exitCode, 1);
    // The whole output is compared: the line break in the name appears as a backslash and an n,
    // which leaves one line for the file and one for the totals.
    QCOMPARE(Details(run.out),
             QStringLiteral("./a.ewz.xml: все в порядке\\nb.ewz.xml: нужно заполнить: Описание "
                            "работы [missing]\nПроверено файлов: 1; без замечаний: 0; с "
                            "замечаниями: 1; замечаний всего: 1.\n"));
#else
    QSKIP("Windows names hold no control characters");
#endif
}

void RealFoldersTest::exportsAPassportReachedTwiceOnce() {
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("in")));
    WriteFixture(Path(QStringLiteral("in/a.ewz.xml")), PlainPassport());
    // Four arguments reach one passport: two spellings of its path, and its folder given twice. A
    // second reading would add a row to works.csv.
    const EwzRun run =
        RunEwz({QStringLiteral("export"), QStringLiteral("in/a.ewz.xml"),
                QStringLiteral("./in/a.ewz.xml"), QStringLiteral("in"), QStringLiteral("in"),
                QStringLiteral("--works"), QStringLiteral("works.csv")},
               m_folder->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The header and one row.
    QCOMPARE(ReadAll(Path(QStringLiteral("works.csv"))).count("\r\n"), 2);
}

void RealFoldersTest::renderRefusesPagesTheFileSystemTakesForOne() {
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkpath(QStringLiteral("a")) && folder.mkpath(QStringLiteral("b")));
    // The two names differ only in the case of their first letter, and with -o both pages go to
    // the same folder.
    WriteFixture(Path(QStringLiteral("a/Работа.ewz.xml")), PlainPassport());
    WriteFixture(Path(QStringLiteral("b/работа.ewz.xml")), PlainPassport());
    const EwzRun run = RunEwz({QStringLiteral("render"), QStringLiteral("a"), QStringLiteral("b"),
                               QStringLiteral("-o"), QStringLiteral("pages")},
                              m_folder->path());
#ifdef Q_OS_WIN
    // Windows takes the two names for one: the second page would overwrite the first.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("уже записана для другого")),
             run.err.constData());
    // The page of the folder named first stays, under its own spelling.
    QCOMPARE(QDir(Path(QStringLiteral("pages"))).entryList(QDir::Files),
             QStringList({QStringLiteral("Работа.ewz.xhtml")}));
#else
    // A file system that tells letter case apart holds both pages.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QDir(Path(QStringLiteral("pages"))).entryList(QDir::Files).size(), 2);
#endif
}

void RealFoldersTest::renderWritesNoPageForARefusedPicture_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("width");  // as the size attributes give it
    QTest::addColumn<int>("height");
    // The picture is 40 wide and the attribute says 41, so one pixel is enough to be refused.
    QTest::newRow("size attributes that differ") << FixtureJpeg(40, 30) << 41 << 30;
    // The reader takes it, shown as the window would scale it; check refuses it for its size.
    QTest::newRow("larger than 300 x 300") << FixtureJpeg(301, 300) << 300 << 299;
}

void RealFoldersTest::renderWritesNoPageForARefusedPicture() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, width);
    QFETCH(int, height);
    PassportDocumentInput input = PlainPassport();
    // Broken into lines of the fixed group count, so that the layout of the encoded text is no
    // reason for refusal.
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(jpeg, kPictureBase64GroupsPerLine));
    input.pictureWidth = width;
    input.pictureHeight = height;
    WriteFixture(Path(QStringLiteral("a.ewz.xml")), input);
    const EwzRun run =
        RunEwz({QStringLiteral("render"), QStringLiteral("a.ewz.xml")}, m_folder->path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    // The message has to begin with the file's name and carry the code picture, which ties the
    // refusal to the picture and not to another part of the passport.
    QVERIFY2(
        QString::fromUtf8(run.err).startsWith(QStringLiteral("a.ewz.xml: страница не записана:")) &&
            run.err.contains("[picture]"),
        run.err.constData());
    // The exit code alone would not show whether a page had been written before the refusal.
    QVERIFY(!QFile::exists(Path(QStringLiteral("a.ewz.xhtml"))));
}

QTEST_GUILESS_MAIN(RealFoldersTest)
#include "real_folders_test.moc"
