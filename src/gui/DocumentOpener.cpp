#include "DocumentOpener.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kOpenUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");
// Whether the portal's error means it did not take the document. A portal that has not answered
// in time may still open it, and the document is not opened twice.
bool PortalRefused(const QDBusError& error) {
    return error.isValid() && error.type() != QDBusError::NoReply &&
           error.type() != QDBusError::Timeout && error.type() != QDBusError::TimedOut;
}

}  // namespace

struct DocumentOpener::Bus {
    QDBusConnection connection;
};

QString DocumentOpener::DefaultOpener() {
    return QStringLiteral("xdg-open");
}

DocumentOpener::DocumentOpener(QObject* parent)
    : DocumentOpener(QDBusConnection::sessionBus(), DefaultOpener(), parent) {}

DocumentOpener::DocumentOpener(const QDBusConnection& bus, QString opener, QObject* parent)
    : QObject(parent), m_bus(std::make_unique<Bus>(Bus{bus})), m_opener(std::move(opener)) {}

DocumentOpener::~DocumentOpener() = default;

void DocumentOpener::Open(const QString& path, std::function<void()> failed) {
    if (m_bus->connection.isConnected()) {
        OpenThroughPortal(path, std::move(failed));
    } else {
        StartOpener(path, failed);
    }
}

void DocumentOpener::OpenThroughPortal(const QString& path, std::function<void()> failed) {
    QFile document(path);
    if (!document.open(QIODevice::ReadOnly)) {
        StartOpener(path, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, kOpenUriInterface, QStringLiteral("OpenFile"));
    // No parent window, the file read-only, the user's default program without asking.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(document.handle()))
         << QVariantMap{{QStringLiteral("writable"), false}, {QStringLiteral("ask"), false}};
    // The message holds its own copy of the descriptor.
    document.close();
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, failed = std::move(failed)](auto* finished) {
                // No portal on the bus, one without OpenFile, or one that refuses: the opener's
                // turn.
                if (PortalRefused(finished->error())) {
                    StartOpener(path, failed);
                }
                finished->deleteLater();
            });
}

void DocumentOpener::StartOpener(const QString& path, const std::function<void()>& failed) {
    // Watched rather than detached, so that its failure is heard; it hands the document on and
    // ends, and its output goes where the program's goes.
    auto* opener = new QProcess(this);
    opener->setProgram(m_opener);
    opener->setArguments({path});
    opener->setWorkingDirectory(QFileInfo(path).absolutePath());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    const auto report = [failed] {
        if (failed) {
            failed();
        }
    };
    connect(opener, &QProcess::finished, this,
            [opener, report](int exitCode, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || exitCode != 0) {
                    report();
                }
                opener->deleteLater();
            });
    connect(opener, &QProcess::errorOccurred, this,
            [opener, path, report](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) {
                    return;  // the end of a started opener is heard through finished
                }
                if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
                    report();
                }
                opener->deleteLater();
            });
    opener->start();
}
