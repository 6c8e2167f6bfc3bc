#include "SqliteWaiting.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include "Progress.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits shorter than this are the everyday ones (another import's batch being committed), and
// stay quiet.
constexpr auto kQuietFor = std::chrono::seconds(2);

std::atomic<bool> g_said{false};
std::atomic<bool> g_gaveUp{false};
// When the calling thread's connection began its current wait; a connection waits on the thread
// that uses it.
thread_local Clock::time_point t_waitStarted;

int LimitSeconds() {
    // A test seam: the tests of a held database give up after a few seconds instead of two
    // minutes. Nothing else reads it.
    static const int limit = [] {
        bool number = false;
        const int seconds = qEnvironmentVariableIntValue("EWZ_TEST_WAIT_LIMIT_SECONDS", &number);
        return number && seconds > 0 ? seconds : SqliteWaiting::kLimitSeconds;
    }();
    return limit;
}

// The names that busy handlers are given, kept for the life of the process: a handler runs as
// long as its connection, which may outlive whatever named the file.
const QString* KeptName(const QString& shown) {
    static std::mutex mutex;
    static std::list<QString> names;
    const std::lock_guard lock(mutex);
    for (const QString& name : names) {
        if (name == shown) {
            return &name;
        }
    }
    return &names.emplace_back(shown);
}

void Say(const QString& text) {
    // A progress line on the terminal is wiped first; it is drawn again below the message.
    const QString wipe = isatty(STDERR_FILENO) == 1 ? QStringLiteral("\r\033[K") : QString();
    Print(stderr, wipe + text + QLatin1Char('\n'));
    std::fflush(stderr);
}

}  // namespace

void SqliteWaiting::Install(sqlite3* connection, const QString& shown) {
    sqlite3_busy_handler(
        connection,
        [](void* name, int count) {
            return Wait(*static_cast<const QString*>(name), count) ? 1 : 0;
        },
        const_cast<QString*>(KeptName(shown)));
}

bool SqliteWaiting::Wait(const QString& shown, int count) {
    if (g_gaveUp) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        t_waitStarted = now;
    }
    const auto waited = now - t_waitStarted;
    if (waited >= std::chrono::seconds(LimitSeconds())) {
        g_gaveUp = true;
        return false;
    }
    if (waited >= kQuietFor && !g_said.exchange(true)) {
        Say(QStringLiteral("ewz: база «%1» занята другой программой; жду, пока она её освободит "
                           "(не дольше %2 с)…")
                .arg(shown, QString::number(LimitSeconds())));
    }
    // Short sleeps first: a lock held by another import is mostly given up within milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? 1 << count : 20));
    return true;
}

bool SqliteWaiting::GaveUp() {
    return g_gaveUp;
}

QString SqliteWaiting::GaveUpMessage(const QString& shown) {
    return QStringLiteral(
               "ewz: база «%1» занята другой программой дольше %2 с; уже записанные "
               "работы целы; запустите импорт ещё раз")
        .arg(shown, QString::number(LimitSeconds()));
}
