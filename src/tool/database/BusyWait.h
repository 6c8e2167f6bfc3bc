#pragma once

#include <QElapsedTimer>
#include <atomic>
#include <mutex>

#include "DatabaseTarget.h"

// The wait of one import for PostgreSQL's locks held by other sessions (a member's psql inside a
// transaction, a LOCK TABLE, another import writing the same work). Each statement waits
// kLockTimeoutSeconds at a time; after the first such wait the import says, once, who holds the
// lock where the server tells, and goes on trying until the limit, when it gives up.
class BusyWait {
public:
    explicit BusyWait(const DatabaseTarget& target);

    // The import waits no longer than this for one lock, in seconds.
    int LimitSeconds() const { return m_limitSeconds; }

    // A statement failed for a lock held by another session, or a connection for want of a free
    // slot, after a wait that began at since: says the first lock wait, and throws the error (or
    // BusyTooLong) once the limit has passed: kSlotWaitSeconds for a slot. Any thread.
    void Waited(const DatabaseError& error, const QElapsedTimer& since);

    // How long a connection is waited for while the server has no slot free.
    static constexpr int kSlotWaitSeconds = 10;

private:
    void SayWhoHoldsIt();

    const DatabaseTarget& m_target;
    const int m_limitSeconds;
    std::once_flag m_said;
};

// Runs attempt again while it fails for a lock held by another session or for want of a
// connection slot, within the limits of wait; other failures it throws on.
template <typename Attempt>
auto RetryWhileBusy(BusyWait& wait, Attempt attempt) {
    QElapsedTimer since;
    since.start();
    for (;;) {
        try {
            return attempt();
        } catch (const DatabaseError& error) {
            wait.Waited(error, since);
        }
    }
}
