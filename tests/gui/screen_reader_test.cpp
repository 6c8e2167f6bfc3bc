#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "PassportFixture.h"

namespace {

const QString kWindowTitle = QStringLiteral("Фестиваль «Вельмора»");

// What Orca has said since a mark, read from its debug log, where each phrase it speaks is a line
// "SPEECH OUTPUT: 'phrase'" (a phrase of several lines goes on over the next ones).
class OrcaLog {
public:
    explicit OrcaLog(QString path) : m_path(std::move(path)) {}

    void Mark() { m_mark = QFileInfo(m_path).size(); }

    QString SinceMark() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_mark)) {
            return {};
        }
        return QString::fromUtf8(file.readAll());
    }

    QStringList Spoken() const {
        static const QRegularExpression phrase(QStringLiteral("SPEECH OUTPUT: '([^']*)'"));
        QStringList spoken;
        for (const QRegularExpressionMatch& match : phrase.globalMatch(SinceMark())) {
            spoken << match.captured(1).trimmed();
        }
        return spoken;
    }

    // Waits until Orca has said a phrase that holds the given text.
    bool WaitToSay(const QString& start, int milliseconds = 20000) const {
        return QTest::qWaitFor(
            [&] {
                const QStringList spoken = Spoken();
                return std::any_of(spoken.begin(), spoken.end(),
                                   [&](const QString& said) { return said.contains(start); });
            },
            milliseconds);
    }

    // The last phrases since the mark, for a failure's message.
    QByteArray Said() const {
        return Spoken()
            .mid(std::max(0, int(Spoken().size()) - 12))
            .join(QLatin1String(" / "))
            .toUtf8();
    }

    // Orca's own complaint when no window of the desktop is active: it then says nothing more.
    bool LostTheWindow() const {
        return SinceMark().contains(QLatin1String("Unable to find active window"));
    }

private:
    QString m_path;
    qint64 m_mark = 0;
};

// Runs xdotool on the test's display; false when it failed.
bool XdoTool(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 30000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (output != nullptr) {
        *output = tool.readAllStandardOutput();
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace

// The passport program heard through Orca, as a blind student uses it: the keys are typed on the
// X server, and after each dialog of the window closes, whichever way it was closed, Orca must go
// on saying where the focus goes, never finding no active window. Each case starts the program
// afresh, with the tab strip of the first page focused.
class ScreenReaderTest : public QObject {
    Q_OBJECT

    std::optional<OrcaLog> m_orca;
    QTemporaryDir m_files;
    QProcess m_program;
    QString m_window;  // the X window of the program's main window

    // Waits until the window manager has given the main window the focus again.
    bool WaitForTheWindow() {
        return QTest::qWaitFor(
            [&] {
                QByteArray active;
                return XdoTool({QStringLiteral("getactivewindow")}, &active) &&
                       QString::fromLatin1(active.trimmed()) == m_window;
            },
            20000);
    }

    // Runs one step of a case: "key KEYS...", "type TEXT", "say PHRASE", which waits until Orca
    // has said a phrase holding PHRASE since the keys of the step before, or "window", which waits
    // until the main window is active again.
    bool Run(const QString& step) {
        const QString command = step.section(QLatin1Char(' '), 0, 0);
        QString argument = step.section(QLatin1Char(' '), 1);
        argument.replace(QLatin1String("$FILES"), m_files.path());
        if (command == QLatin1String("say")) {
            return m_orca->WaitToSay(argument);
        }
        if (command == QLatin1String("window")) {
            return WaitForTheWindow();
        }
        m_orca->Mark();
        if (command == QLatin1String("type")) {
            return XdoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                            argument});
        }
        // Each key once Orca has taken the one before, as a user's keys come.
        for (const QString& key : argument.split(QLatin1Char(' '))) {
            if (!XdoTool({QStringLiteral("key"), key})) {
                return false;
            }
            QTest::qWait(300);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString log = qEnvironmentVariable("ORCA_DEBUG_LOG");
        if (log.isEmpty()) {
            QSKIP("run through screen_reader_test.sh, which starts Orca");
        }
        m_orca.emplace(log);
        QVERIFY(m_files.isValid());
        QFile picture(m_files.filePath(QStringLiteral("picture.jpg")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(FixtureJpeg(40, 30));
        picture.close();
        WriteFixture(m_files.filePath(QStringLiteral("work.ewz.xml")), PlainPassport());
        // Orca has started once it has said so.
        QVERIFY2(m_orca->WaitToSay(QStringLiteral("Screen reader on")), "Orca did not start");
    }

    void init() {
        // A case whose start failed had no cleanup.
        cleanup();
        m_orca->Mark();
        m_program.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/velmora-passport"));
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start();
        QVERIFY(m_program.waitForStarted());
        QByteArray window;
        QVERIFY(XdoTool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
             QString::number(m_program.processId()), QStringLiteral("--name"), kWindowTitle},
            &window));
        m_window = QString::fromLatin1(window.split('\n').constFirst());
        // Orca, busy, may miss the activation of a program that has only just come onto the bus:
        // the window is then shown again until Orca says where the focus is (the tab strip).
        bool followed = false;
        for (int attempt = 0; attempt < 3 && !followed; ++attempt) {
            if (attempt > 0) {
                QVERIFY(XdoTool(
                    {QStringLiteral("windowminimize"), QStringLiteral("--sync"), m_window}));
            }
            QVERIFY(
                XdoTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}));
            QVERIFY(WaitForTheWindow());
            followed = m_orca->WaitToSay(QStringLiteral("Информация о работе"), 7000);
        }
        QVERIFY2(followed, ("Orca did not follow the window: " + m_orca->Said()).constData());
    }
    void cleanup() {
        m_program.kill();
        m_program.waitForFinished();
    }

    void orcaFollowsTheWindowAfterEachDialog_data() {
        QTest::addColumn<QStringList>("steps");  // to the dialog, in it, and out of it
        const auto row = [](const char* name, const QString& steps) {
            QTest::newRow(name) << steps.split(QLatin1Char('|'));
        };
        const QString picture = QStringLiteral("key ctrl+Tab Tab Return|say Открыть dialog|");
        row("picture dialog, Escape", picture + QStringLiteral("key Escape"));
        // The typed name opens the list of names it completes to, which Enter leaves open.
        row("picture dialog, a name typed and Enter",
            picture + QStringLiteral("type $FILES/picture.jpg|key Return"));
        const QString open =
            QStringLiteral("key ctrl+o|say Открытие файла паспорта работы dialog|");
        row("passport open dialog, Escape", open + QStringLiteral("key Escape"));
        row("passport open dialog, a name typed and Enter",
            open + QStringLiteral("type $FILES/work.ewz.xml|key Return"));
        // A typed title is input that opening would replace: the window asks first.
        row("question after the open dialog, Enter",
            QStringLiteral("key Tab|type x|") + open +
                QStringLiteral("type $FILES/work.ewz.xml|key Return|"
                               "say Заменить введенные данные|key Return"));
        row("message box, Escape",
            QStringLiteral("key ctrl+s|say alert Неполная информация|key Escape"));
        const QString save = open + QStringLiteral(
                                        "type $FILES/work.ewz.xml|key Return|window|key ctrl+s|"
                                        "say Сохранение файла паспорта работы dialog|");
        row("save dialog, Escape", save + QStringLiteral("key Escape"));
        row("save dialog and its message, Enter",
            save + QStringLiteral("type $FILES/saved|key Return|say Паспорт сохранен|key Return"));
        // The question about a file of that name comes while the name's list is open; No leads
        // back to the save dialog.
        row("save dialog, its question about an existing file, Enter, then Escape",
            save + QStringLiteral("type $FILES/work.ewz.xml|key Return|say alert|key Return|"
                                  "say Сохранение файла паспорта работы dialog|key Escape"));
        // The sections and the identifier dialog take no Escape: they close by their button or
        // by the close box (Alt+F4 of the window manager).
        const QString sections = QStringLiteral(
            "key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return|"
            "say Разделы фестиваля, к которым относится работа dialog|");
        row("sections dialog, its button",
            sections + QStringLiteral("key shift+Tab|say Выбрать|key Return"));
        row("sections dialog, the close box", sections + QStringLiteral("key alt+F4"));
        const QString identifier =
            QStringLiteral("key ctrl+Tab ctrl+Tab Tab Tab Return|say Добавить dialog|");
        row("identifier dialog, the close box", identifier + QStringLiteral("key alt+F4"));
        row("identifier dialog, a wrong identifier and its message",
            identifier + QStringLiteral("type 111111111|key Return|say Введен ошибочный ID|"
                                        "key Return"));
    }
    void orcaFollowsTheWindowAfterEachDialog() {
        QFETCH(QStringList, steps);
        for (const QString& step : steps) {
            QVERIFY2(Run(step),
                     (step.toUtf8() + " failed; Orca said: " + m_orca->Said()).constData());
        }
        QVERIFY2(WaitForTheWindow(), "the dialog did not close");
        // Tab moves the focus on; Orca says where it is now, besides the key's name.
        QVERIFY(Run(QStringLiteral("key Tab")));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QStringList spoken = m_orca->Spoken();
                         return spoken.size() > spoken.count(QStringLiteral("tab"));
                     },
                     10000),
                 qPrintable(m_orca->Spoken().join(QLatin1String(" / "))));
        QVERIFY2(!m_orca->LostTheWindow(), "Orca found no active window");
    }
};

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
