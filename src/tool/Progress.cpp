#include "Progress.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr auto kFirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

std::atomic<long long> walkTotal = -1;  // unknown while the walk goes on

}  // namespace

Progress::Progress(QString verb)
    : m_verb(std::move(verb)),
      m_redraw(LineRedrawOf(stderr)),
      m_started(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
    Clear();
}

void Progress::Step() {
    ++m_count;
    if (m_redraw == LineRedraw::None) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Short runs stay quiet; long ones show how far they are.
    if (now - m_started < kFirstDrawAfter || (m_drawn && now - m_lastDrawn < kRedrawEvery)) {
        return;
    }
    m_lastDrawn = now;
    const long long total = walkTotal.load(std::memory_order_relaxed);
    const QString count =
        total < 0
            ? QString::number(m_count)
            : QStringLiteral("%1 из %2").arg(QString::number(m_count), QString::number(total));
    Draw(QStringLiteral("%1 файлов: %2").arg(m_verb, count));
    m_drawn = true;
}

// Puts the line in place of the one drawn before. A shorter line leaves nothing of a longer one:
// the rest is wiped by the terminal, or overwritten with blanks where the console knows no escapes.
void Progress::Draw(const QString& line) {
    if (m_redraw == LineRedraw::Escapes) {
        Print(stderr, QStringLiteral("\r%1\033[K").arg(line));
    } else {
        const qsizetype blanks = std::max<qsizetype>(0, m_drawnLength - line.size());
        Print(stderr, QStringLiteral("\r%1%2\r%1").arg(line, QString(blanks, QLatin1Char(' '))));
    }
    m_drawnLength = line.size();
    FlushStream(stderr);
}

void Progress::WalkStarted() {
    walkTotal.store(-1, std::memory_order_relaxed);
}

void Progress::WalkEnded(long long total) {
    walkTotal.store(total, std::memory_order_relaxed);
}

void Progress::Clear() {
    if (m_drawn) {
        Draw(QString());
        m_drawn = false;
    }
}
