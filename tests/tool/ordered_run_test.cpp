#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "OrderedRun.h"

// The committee's commands rely on OrderedRun to hand back every walked path once, in walk order,
// with memory bounded by its window, and to end cleanly however the walk's length falls on its
// batches. The paths are synthetic (none exists), so the walk itself costs nothing.
class OrderedRunTest : public QObject {
    Q_OBJECT

    using Run = OrderedRun<qsizetype>;

    static inline const QString kPrefix = QStringLiteral("/nonexistent/velmora-");
    static inline const QString kSuffix = QStringLiteral(".ewz.xml");

    static QStringList SyntheticPaths(qsizetype count) {
        QStringList paths;
        paths.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            paths << kPrefix + QString::number(i) + kSuffix;
        }
        return paths;
    }

    // Runs over count paths; every 37th path is slow, so that batches finish out of order.
    // maxThreads as OrderedRun takes it: 0 for one thread per core.
    static void RunOver(qsizetype count, int windowPerThread, unsigned maxThreads = 0) {
        const QStringList paths = SyntheticPaths(count);
        PassportFiles files(paths);
        std::atomic<qsizetype> started{0};
        std::atomic<qsizetype> consumed{0};
        std::atomic<qsizetype> mostAhead{0};
        qsizetype next = 0;
        bool inOrder = true;
        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
        const auto work = [&](const WalkedPath& walked) {
            {
                const std::lock_guard lock(threadsMutex);
                threads.insert(std::this_thread::get_id());
            }
            const qsizetype ahead = ++started - consumed.load();
            qsizetype seen = mostAhead.load();
            while (ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead)) {
            }
            const qsizetype index = QStringView(walked.path)
                                        .sliced(kPrefix.size())
                                        .chopped(kSuffix.size())
                                        .toLongLong();
            if (index % 37 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return index;
        };
        Run::Run(
            files, work,
            [&](const WalkedPath& walked, qsizetype& index) {
                inOrder = inOrder && index == next && walked.path == paths[next] &&
                          !walked.error.isEmpty();
                ++next;
                ++consumed;
            },
            windowPerThread, maxThreads);
        QVERIFY2(inOrder, "a path came back out of walk order");
        QCOMPARE(next, count);
        qsizetype allowedThreads = std::max(1u, std::thread::hardware_concurrency());
        if (maxThreads > 0) {
            allowedThreads = std::min(allowedThreads, qsizetype(maxThreads));
        }
        QVERIFY2(qsizetype(threads.size()) <= allowedThreads,
                 qPrintable(QStringLiteral("%1 threads worked, at most %2 allowed")
                                .arg(threads.size())
                                .arg(allowedThreads)));
        // Workers run at most a window of batches ahead of the consumer, and the one it is on.
        const qsizetype bound = (allowedThreads * windowPerThread + 1) * qsizetype(Run::kBatch);
        QVERIFY2(mostAhead.load() <= bound,
                 qPrintable(QStringLiteral("%1 paths in flight, at most %2 allowed")
                                .arg(mostAhead.load())
                                .arg(bound)));
    }

private Q_SLOTS:
    // Every length up to a few batches, so that the walk ends at each place in a batch.
    void endsAtEveryPlaceInABatch() {
        for (qsizetype count = 0; count <= 4 * qsizetype(Run::kBatch) + 1; ++count) {
            RunOver(count, Run::kSmallResultsWindow);
            if (QTest::currentTestFailed()) {
                QFAIL(qPrintable(QStringLiteral("with %1 paths").arg(count)));
            }
        }
    }

    void keepsOrderAndItsWindowOverThousandsOfPaths_data() {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<int>("window");
        QTest::addColumn<unsigned>("maxThreads");
        const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
        const qsizetype fullWindow = cores * Run::kLargeResultsWindow * qsizetype(Run::kBatch);
        // Around the length that just fills the window, then far past it.
        for (const qsizetype count : {fullWindow - 1, fullWindow, fullWindow + 1}) {
            QTest::addRow("%lld paths, narrow window", qlonglong(count))
                << count << Run::kLargeResultsWindow << 0u;
        }
        QTest::addRow("5000 paths, narrow window")
            << qsizetype(5000) << Run::kLargeResultsWindow << 0u;
        QTest::addRow("20000 paths, wide window")
            << qsizetype(20000) << Run::kSmallResultsWindow << 0u;
        // As the PostgreSQL import caps its connections: fewer threads, and a window to match.
        QTest::addRow("5000 paths, two threads")
            << qsizetype(5000) << Run::kLargeResultsWindow << 2u;
    }
    void keepsOrderAndItsWindowOverThousandsOfPaths() {
        QFETCH(qsizetype, count);
        QFETCH(int, window);
        QFETCH(unsigned, maxThreads);
        RunOver(count, window, maxThreads);
    }
};

QTEST_GUILESS_MAIN(OrderedRunTest)
#include "ordered_run_test.moc"
