#include "BusyWait.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include "DatabaseMessages.h"
#include "Progress.h"

namespace {

constexpr int kWaitLimitSeconds = 120;

int WaitLimitSeconds() {
    // A test seam: the tests of a held database give up sooner than a committee would.
    bool number = false;
    const int seconds = qEnvironmentVariableIntValue("EWZ_TEST_WAIT_LIMIT_SECONDS", &number);
    return number && seconds > 0 ? seconds : kWaitLimitSeconds;
}

// The session that has held a lock on ewz's tables (or one of the import's own advisory locks)
// the longest, as "PID пользователя USER (PROGRAM, ADDRESS) с TIME"; empty when the server tells
// nothing (the lock is gone, or this role may not see the other's session).
QString LockHolder(const QSqlDatabase& database) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT a.pid, a.usename, a.application_name, host(a.client_addr), a.client_port, "
            "coalesce(a.xact_start, a.backend_start) "
            "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.granted AND l.pid <> pg_backend_pid() AND "
            "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
            "(l.locktype = 'advisory' OR (l.locktype = 'relation' AND l.mode IN ('ShareLock', "
            "'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock') AND l.relation IN "
            "(SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
            "n.nspname = current_schema() AND c.relname IN ('works', 'work_sections', 'people', "
            "'problems', 'files', 'schema_version')))) "
            "ORDER BY coalesce(a.xact_start, a.backend_start) NULLS LAST LIMIT 1")) ||
        !query.next()) {
        return QString();
    }
    QStringList where;
    if (!query.value(2).toString().isEmpty()) {
        where << query.value(2).toString();
    }
    if (!query.value(3).isNull()) {
        where << query.value(3).toString();
    } else if (query.value(4).toInt() == -1) {
        where << QStringLiteral("на сервере");  // a local socket
    }
    const QString place =
        where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where.join(QStringLiteral(", ")));
    const QDateTime since = query.value(5).toDateTime();
    const QString time =
        since.isValid()
            ? QStringLiteral(" с %1").arg(since.toLocalTime().toString(QStringLiteral("HH:mm:ss")))
            : QString();
    return QStringLiteral("%1 пользователя %2%3%4")
        .arg(query.value(0).toString(), query.value(1).toString(), place, time);
}

}  // namespace

BusyWait::BusyWait(const DatabaseTarget& target)
    : m_target(target), m_limitSeconds(WaitLimitSeconds()) {}

void BusyWait::Waited(const DatabaseError& error, const QElapsedTimer& since) {
    if (error.cause == DatabaseError::Cause::TooManyConnections) {
        if (since.elapsed() >= qint64(kSlotWaitSeconds) * 1000) {
            throw error;
        }
        QThread::msleep(250);
        return;
    }
    if (error.cause != DatabaseError::Cause::Busy) {
        throw error;
    }
    std::call_once(m_said, [this] { SayWhoHoldsIt(); });
    if (since.elapsed() >= qint64(m_limitSeconds) * 1000) {
        throw BusyTooLong(m_target, m_limitSeconds);
    }
}

void BusyWait::SayWhoHoldsIt() {
    QString holder;
    const QString name = QStringLiteral("ewz-lock-holder");
    try {
        holder = LockHolder(OpenDatabase(m_target, name));
    } catch (const DatabaseError&) {
        // Who holds it stays unsaid; that it is held is said all the same.
    }
    CloseDatabase(name);
    const QString limit = QString::number(m_limitSeconds);
    Print(stderr, holder.isEmpty()
                      ? QStringLiteral("ewz: база «%1» занята другим сеансом; жду (не дольше %2 "
                                       "с)…\n")
                            .arg(m_target.shown, limit)
                      : QStringLiteral("ewz: база «%1» занята: её держит сеанс %2; жду (не "
                                       "дольше %3 с)…\n")
                            .arg(m_target.shown, holder, limit));
}
