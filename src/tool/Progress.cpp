#include "Progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr auto kFirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

std::atomic<long long> walkTotal = -1;  // unknown while the walk goes on

}  // namespace

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

Progress::Progress(QString verb)
    : m_verb(std::move(verb)),
      m_shown(isatty(STDERR_FILENO) == 1),
      m_started(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
    Clear();
}

void Progress::Step() {
    ++m_count;
    if (!m_shown) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Short runs stay quiet; long ones show how far they are.
    if (now - m_started < kFirstDrawAfter || (m_drawn && now - m_lastDrawn < kRedrawEvery)) {
        return;
    }
    m_lastDrawn = now;
    m_drawn = true;
    const long long total = walkTotal.load(std::memory_order_relaxed);
    const QString count =
        total < 0
            ? QString::number(m_count)
            : QStringLiteral("%1 из %2").arg(QString::number(m_count), QString::number(total));
    // The line ends wiped, so that a shorter line leaves nothing of a longer one.
    Print(stderr, QStringLiteral("\r%1 файлов: %2\033[K").arg(m_verb, count));
    std::fflush(stderr);
}

void Progress::WalkStarted() {
    walkTotal.store(-1, std::memory_order_relaxed);
}

void Progress::WalkEnded(long long total) {
    walkTotal.store(total, std::memory_order_relaxed);
}

void Progress::Clear() {
    if (m_drawn) {
        Print(stderr, QStringLiteral("\r\033[K"));
        std::fflush(stderr);
        m_drawn = false;
    }
}
