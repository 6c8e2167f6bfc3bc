#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "TestFiles.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// What ewz's results look like where they go: a file as the system's own programs read it (on
// Windows `type`, Notepad and Excel take UTF-16 with a byte-order mark), JSON lines as UTF-8
// anywhere, and a Windows console given readable Russian without its code page being changed.
class StandardStreamsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resultsInAFile();
    void jsonLinesInAFile();
    void consoleShowsRussian();

private:
    QString Expected() const;
    QByteArray RunToFile(const QStringList& arguments, const QString& outFile);
    QTemporaryDir m_folder;
    QString m_passports;
};

void StandardStreamsTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    m_passports = m_folder.filePath(QStringLiteral("работы"));
    QVERIFY(QDir().mkpath(m_passports));
    PassportDocumentInput bad = PlainPassport();
    bad.description.clear();
    WriteFixture(m_passports + QStringLiteral("/Тест.ewz.xml"), bad);
}

QString StandardStreamsTest::Expected() const {
    return Shown(m_passports + QStringLiteral("/Тест.ewz.xml")) +
           QStringLiteral(
               ": нужно заполнить: Описание работы [missing]\n"
               "Проверено файлов: 1; без замечаний: 0; с замечаниями: 1; "
               "замечаний всего: 1.\n");
}

// Runs ewz with its standard output in a new file (as `ewz ... > FILE` does); returns the file.
QByteArray StandardStreamsTest::RunToFile(const QStringList& arguments, const QString& outFile) {
    QProcess process;
    process.setStandardOutputFile(outFile);
    if (!StartEwz(process, arguments) || !process.waitForFinished(120000)) {
        return {};
    }
    return ReadAll(outFile);
}

void StandardStreamsTest::resultsInAFile() {
    const QString out = m_folder.filePath(QStringLiteral("итог.txt"));
    const QByteArray bytes = RunToFile({QStringLiteral("check"), m_passports}, out);
#ifdef Q_OS_WIN
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString text = utf16.decode(bytes.mid(2));
    QVERIFY(!utf16.hasError());
    QString lines = Expected();
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(text, lines);
#else
    QCOMPARE(QString::fromUtf8(bytes), Expected());
#endif
}

void StandardStreamsTest::jsonLinesInAFile() {
    const QString out = m_folder.filePath(QStringLiteral("итог.json"));
    const QByteArray bytes = RunToFile(
        {QStringLiteral("check"), m_passports, QStringLiteral("--format"), QStringLiteral("json")},
        out);
    QVERIFY(bytes.startsWith("{\"file\":"));
    QVERIFY(bytes.endsWith("}\n"));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("Тест.ewz.xml")));
}

#ifdef Q_OS_WIN
namespace {

// The text of the console buffer up to its cursor, its rows joined as they wrap, each run of blanks
// one blank.
QString ConsoleText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return QStringLiteral("(no console buffer)");
    }
    QString text;
    std::vector<wchar_t> row(std::size_t(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        text += QString::fromWCharArray(row.data(), int(read));
    }
    return text.simplified();
}

}  // namespace
#endif

void StandardStreamsTest::consoleShowsRussian() {
#ifndef Q_OS_WIN
    QSKIP("a console of its own is Windows'; a Linux terminal takes UTF-8 as it is");
#else
    // A console of this test's own, in the OEM code page of a Russian PC where it can be set (a
    // Russian Wine has it already); ewz writes into it.
    FreeConsole();
    QVERIFY(AllocConsole());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    QVERIFY(console != INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (!GetConsoleScreenBufferInfo(console, &buffer)) {
        CloseHandle(console);
        FreeConsole();
        QSKIP(
            "the console has no screen buffer (under Wine: no display, see tests/CMakeLists.txt)");
    }
    SetConsoleOutputCP(866);
    const UINT codePage = GetConsoleOutputCP();
    QVERIFY(codePage != CP_UTF8);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = console;
    startup.hStdError = console;
    std::wstring command = (QStringLiteral("\"%1\" check \"%2\"")
                                .arg(QDir::toNativeSeparators(QStringLiteral(VELMORA_EWZ_PATH)),
                                     QDir::toNativeSeparators(m_passports)))
                               .toStdWString();
    PROCESS_INFORMATION child{};
    QVERIFY(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &child));
    QCOMPARE(WaitForSingleObject(child.hProcess, 120000), DWORD(WAIT_OBJECT_0));
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    QCOMPARE(exitCode, DWORD(1));
    const QString shown = ConsoleText(console);
    QCOMPARE(GetConsoleOutputCP(), codePage);
    CloseHandle(console);
    FreeConsole();
    QVERIFY2(!shown.contains(QChar::ReplacementCharacter), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("нужно заполнить: Описание работы [missing]")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Проверено файлов: 1; без замечаний: 0;")),
             qPrintable(shown));
#endif
}

QTEST_GUILESS_MAIN(StandardStreamsTest)
#include "standard_streams_test.moc"
