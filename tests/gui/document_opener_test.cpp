/*
 * Checks how a document is handed to the desktop: through the portal's OpenFile on the session bus
 * when there is one, otherwise by starting an opener program in the document's folder. Each test
 * gives DocumentOpener a bus connection, dead or on a private bus, and a shell script that records
 * how it was called in files next to itself. Opening is asynchronous, so the tests poll for those
 * files, the portal's call count or the failure count. cleanup() demands that no failure is left
 * over.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "DocumentOpener.h"
#include "TestFiles.h"

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A private session bus: dbus-daemon with a configuration of its own, which activates nothing,
// so the desktop's real portal never answers here.
class PrivateBus {
public:
    // Waits up to 10 seconds for the line in which the started daemon prints its address. If the
    // daemon does not start or stays silent, m_address remains empty and IsRunning() is false, so
    // callers check that before they connect.
    explicit PrivateBus(const QString& folder) {
        const QString config = folder + QStringLiteral("/bus.conf");
        WriteAll(config,
                 QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n")
                     .arg(folder)
                     .toUtf8());
        // --nofork keeps the daemon as this QProcess's own child, so that kill() ends it;
        // --print-address=1 sends the address to standard output, where readLine() finds it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000)) {
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() {
        // Qt keeps a named connection until it is disconnected by name, and connectToBus() returns
        // the existing one for a known name. Later tests and data rows connect as "program" again,
        // so the names must be released together with their bus.
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool IsRunning() const { return !m_address.isEmpty(); }
    QDBusConnection Connect(const QString& name) {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

}  // namespace

// The desktop portal's OpenURI as far as the opener uses it: records what it is handed.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    QByteArray openedContent;
    bool openedReadOnly = false;
    int calls = 0;

public Q_SLOTS:
    QDBusObjectPath OpenFile(const QString& /*parentWindow*/, const QDBusUnixFileDescriptor& file,
                             const QVariantMap& /*options*/) {
        ++calls;
        const int fd = file.fileDescriptor();
        openedReadOnly = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
        char buffer[4096];
        // pread() takes an explicit offset, so the result does not depend on where the sender left
        // the file position. The test document has 29 bytes in UTF-8: the first pass reads them at
        // offset 0, the second gets 0 at offset 29 and ends the loop. An error, -1, ends it too.
        for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, openedContent.size())) > 0;) {
            openedContent.append(buffer, n);
        }
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

// A portal from before OpenFile: it has only OpenURI.
class OlderPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public Q_SLOTS:
    // A call to OpenFile on this object comes back as a D-Bus error, since the interface exports
    // no such method.
    QDBusObjectPath OpenURI(const QString&, const QString&, const QVariantMap&) { return {}; }
};

class DocumentOpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_document;
    QString m_opener;  // a stand-in for xdg-open that notes its folder and argument

    QString OpenerFolder() const {
        return QString::fromUtf8(ReadAll(m_opener + QStringLiteral(".cwd")).trimmed());
    }
    QString OpenerArgument() const {
        return QString::fromUtf8(ReadAll(m_opener + QStringLiteral(".arg")));
    }
    bool OpenerRan() const { return QFileInfo::exists(m_opener + QStringLiteral(".arg")); }
    int m_failures = 0;  // reports of the opening under test that nothing opened the document

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                 "dbus-daemon is missing: ./dev installs it");
        // The folder name has a space and Cyrillic letters, so a path that is split or wrongly
        // encoded on its way to the opener shows up in the comparison.
        const QString documents = m_folder.filePath(QStringLiteral("папка просмотра"));
        QVERIFY(QDir().mkpath(documents));
        m_document = documents + QStringLiteral("/preview.ewz.html");
        WriteAll(m_document, "<html>страница</html>");
    }
    void init() {
        // m_folder is shared by all tests, so each test or data row gets its own script name; an
        // .arg file from an earlier one would otherwise make OpenerRan() true at once.
        m_opener = m_folder.filePath(
            QStringLiteral("opener-%1")
                .arg(QTest::currentDataTag() ? QString::fromLatin1(QTest::currentDataTag())
                                             : QString::fromLatin1(QTest::currentTestFunction())));
        // The script finishes .cwd before it creates .arg, so once OpenerRan() is true the folder
        // is already noted. printf adds no newline to the argument, which is why OpenerArgument()
        // does not trim.
        WriteAll(m_opener, "#!/bin/sh\npwd > \"$0.cwd\"\nprintf '%s' \"$1\" > \"$0.arg\"\n");
        QFile::setPermissions(m_opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_failures = 0;
    }
    void cleanup() { QCOMPARE(m_failures, 0); }

    void withoutASessionBusTheOpenerRunsInTheDocumentsFolder() {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        DocumentOpener opener(none, m_opener);
        opener.Open(m_document, [this] { ++m_failures; });
        QTRY_VERIFY_WITH_TIMEOUT(OpenerRan(), 10000);
        QCOMPARE(OpenerArgument(), m_document);
        QTRY_COMPARE(OpenerFolder(), QFileInfo(m_document).absolutePath());
    }

    // xdg-open ends with 3 when it finds no program and 4 when the program failed; the opening
    // reports that once.
    void anOpenerThatFailsIsReported() {
        WriteAll(m_opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\nexit 3\n");
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        DocumentOpener opener(none, m_opener);
        opener.Open(m_document, [this] { ++m_failures; });
        QTRY_COMPARE_WITH_TIMEOUT(m_failures, 1, 10000);
        QVERIFY(OpenerRan());
        // Leaves time for a second report to arrive. The reset below is needed because cleanup()
        // expects zero.
        QTest::qWait(100);
        QCOMPARE(m_failures, 1);
        m_failures = 0;
    }

    void thePortalGetsTheOpenFileWhenTheBusHasOne() {
        PrivateBus bus(m_folder.path());
        QVERIFY(bus.IsRunning());
        QDBusConnection portalSide = bus.Connect(QStringLiteral("portal"));
        StandInPortal portal;
        // The object is in place before the service name is taken, so whoever finds the name also
        // finds OpenFile.
        QVERIFY(portalSide.registerObject(kPortalPath, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalSide.registerService(kPortalService));

        DocumentOpener opener(bus.Connect(QStringLiteral("program")), m_opener);
        opener.Open(m_document, [this] { ++m_failures; });
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls, 1, 10000);
        QCOMPARE(portal.openedContent, ReadAll(m_document));
        QVERIFY(portal.openedReadOnly);
        // The answer has come back by now; an accepted request leaves the opener alone.
        QTest::qWait(200);
        QVERIFY(!OpenerRan());
    }

    void theOpenerRunsWhenThePortalIsMissingOrRefuses_data() {
        QTest::addColumn<bool>("olderPortal");
        QTest::newRow("no portal on the bus") << false;
        QTest::newRow("a portal without OpenFile") << true;
    }
    void theOpenerRunsWhenThePortalIsMissingOrRefuses() {
        QFETCH(bool, olderPortal);
        PrivateBus bus(m_folder.path());
        QVERIFY(bus.IsRunning());
        OlderPortal portal;
        if (olderPortal) {
            // portalSide is only a handle: the connection stays open under its name after this
            // block, until ~PrivateBus() closes it. The portal object is declared outside because
            // registering it does not keep it alive.
            QDBusConnection portalSide = bus.Connect(QStringLiteral("portal"));
            QVERIFY(
                portalSide.registerObject(kPortalPath, &portal, QDBusConnection::ExportAllSlots));
            QVERIFY(portalSide.registerService(kPortalService));
        }
        DocumentOpener opener(bus.Connect(QStringLiteral("program")), m_opener);
        opener.Open(m_document, [this] { ++m_failures; });
        QTRY_VERIFY_WITH_TIMEOUT(OpenerRan(), 10000);
        QCOMPARE(OpenerArgument(), m_document);
        QTRY_COMPARE(OpenerFolder(), QFileInfo(m_document).absolutePath());
    }
};

QTEST_GUILESS_MAIN(DocumentOpenerTest)
#include "document_opener_test.moc"
