#pragma once
// A throw-away PostgreSQL server for the database tests: initdb's cluster in a temporary folder,
// reached only through a socket in that folder, with a password. The server refuses to run as
// root, so under root (as in CI containers) the cluster belongs to the user nobody.
// The Windows build's tests, run under Wine, cannot start a server of this machine: they use the
// one that `./dev test --windows` starts for them (windows/test-postgres.sh) on TCP at 127.0.0.1,
// its port in VELMORA_TEST_POSTGRES_PORT, the same user and password; there each test program
// keeps to databases named after its process.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

class PostgresCluster {
public:
    static constexpr const char* kUser = "ewz";
    static constexpr const char* kPassword = "pw-for-tests-only";
    static constexpr const char* kPortVariable = "VELMORA_TEST_POSTGRES_PORT";

#ifdef Q_OS_WIN
    // Settings of the server's own cannot be given to the shared one: a test that needs them is not
    // run on Windows.
    explicit PostgresCluster(const QStringList& settings = {})
        : m_port(qEnvironmentVariableIntValue(kPortVariable)),
          m_prefix(QStringLiteral("p%1_").arg(QCoreApplication::applicationPid())) {
        if (!settings.isEmpty()) {
            m_error = QStringLiteral("the shared server takes no settings of a test's own");
        } else if (m_port <= 0) {
            m_error = QStringLiteral("no PostgreSQL server given in %1")
                          .arg(QLatin1String(kPortVariable));
        }
    }

    QString Error() const {
        return m_error;
    }
    // The shared server is not this test's to stop.
    QString StopImmediately() {
        return QStringLiteral("the shared server is not stopped by a test");
    }
    QString StartAgain() {
        return StopImmediately();
    }
    QString SocketFolder() const {
        return Host();
    }
    QString Host() const {
        return QStringLiteral("127.0.0.1");
    }
    int Port() const {
        return m_port;
    }
    QString DatabaseName(const QString& name) const {
        return m_prefix + name;
    }

    QString Uri(const QString& database) const {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(QLatin1String(kUser), Host(), QString::number(m_port), DatabaseName(database));
    }

private:
    int m_port;
    QString m_prefix;
    QString m_error;
#else

    // Starts the server, with further settings of its own ("max_connections=8"); Error() says why
    // when it could not.
    explicit PostgresCluster(const QStringList& settings = {}) : m_settings(settings) {
        m_error = Start();
    }
    ~PostgresCluster() {
        if (m_started) {
            RunAsOwner(m_bin + QStringLiteral("/pg_ctl"),
                       {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"),
                        QStringLiteral("immediate"), QStringLiteral("stop")});
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    QString Error() const {
        return m_error;
    }

    // Stops the server as a crash would: no checkpoint, whatever is not in the log is lost.
    // Returns the failure, empty when it stopped.
    QString StopImmediately() {
        QString failure = RunAsOwner(m_bin + QStringLiteral("/pg_ctl"),
                                     {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"),
                                      QStringLiteral("immediate"), QStringLiteral("stop")});
        m_started = m_started && !failure.isEmpty();
        return failure;
    }

    // Starts the stopped server again (after a crash it first replays its log).
    QString StartAgain() {
        QString failure = StartServer();
        m_started = failure.isEmpty();
        return failure;
    }
    QString SocketFolder() const {
        return m_folder->path();
    }
    QString Host() const {
        return SocketFolder();
    }
    int Port() const {
        return -1;
    }
    QString DatabaseName(const QString& name) const {
        return name;
    }

    // The URI of a database of this server, without the password.
    QString Uri(const QString& database) const {
        return QStringLiteral("postgresql://%1@/%2?host=%3")
            .arg(QLatin1String(kUser), database, SocketFolder());
    }

private:
    QString DataFolder() const {
        return m_folder->filePath(QStringLiteral("data"));
    }

    // Runs a server program as the cluster's owner; returns its output when it fails.
    QString RunAsOwner(const QString& program, const QStringList& arguments) {
        QProcess process;
        // Merging stderr into stdout lets readAll() below return the error text too.
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (m_owner.isEmpty()) {
            process.start(program, arguments);
        } else {
            // The "--" ends runuser's own options, so that -D and the rest reach the server
            // program.
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_owner,
                                                                 QStringLiteral("--"), program} +
                                                         arguments);
        }
        // The wait also returns false when the program could not be started, so that case lands
        // here as well as a run of over two minutes.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            // The program's path comes first, so a failure text is non-empty even when the program
            // printed nothing.
            return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        }
        return QString();
    }

    QString Start() {
        const QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        if (versions.isEmpty()) {
            return QStringLiteral(
                "no PostgreSQL server in /usr/lib/postgresql (./dev installs it)");
        }
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.first());
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pg-XXXXXX"));
        const QString passwordFile = m_folder->filePath(QStringLiteral("password"));
        QFile password(passwordFile);
        if (!m_folder->isValid() || !password.open(QIODevice::WriteOnly) ||
            password.write(kPassword) < 0) {
            return QStringLiteral("cannot prepare %1").arg(m_folder->path());
        }
        password.close();
#ifdef Q_OS_UNIX
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody) {
                return QStringLiteral("running as root, and there is no user nobody");
            }
            m_owner = QStringLiteral("nobody");
            for (const QString& path : {m_folder->path(), passwordFile}) {
                if (chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) !=
                    0) {
                    return QStringLiteral("cannot give %1 to nobody").arg(path);
                }
            }
        }
#endif
        QString failure = RunAsOwner(
            m_bin + QStringLiteral("/initdb"),
            {QStringLiteral("-D"), DataFolder(), QStringLiteral("-U"), QLatin1String(kUser),
             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + passwordFile,
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")});
        if (!failure.isEmpty()) {
            return failure;
        }
        failure = StartServer();
        m_started = failure.isEmpty();
        return failure;
    }

    QString StartServer() {
        QString options =
            QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(SocketFolder());
        for (const QString& setting : m_settings) {
            options += QStringLiteral(" -c ") + setting;
        }
        return RunAsOwner(m_bin + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), DataFolder(), QStringLiteral("-l"),
                           m_folder->filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                           options, QStringLiteral("-w"), QStringLiteral("start")});
    }

    QStringList m_settings;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_bin;
    QString m_owner;  // empty: the user running the tests
    QString m_error;
    bool m_started = false;
#endif
};
