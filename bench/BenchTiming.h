#pragma once

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// The median wall time of runs of work, in microseconds.
inline double MedianMicroseconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same in milliseconds.
inline double MedianMilliseconds(int runs, const std::function<void()>& work) {
    return MedianMicroseconds(runs, work) / 1000;
}

// Prints the targets a benchmark missed, or that it met them all; the exit code to give.
inline int ReportTargets(const QStringList& missed) {
    if (missed.isEmpty()) {
        std::printf("all targets met\n");
        return 0;
    }
    std::printf("targets MISSED:\n");
    for (const QString& line : missed) {
        std::printf("  %s\n", qPrintable(line));
    }
    return 1;
}
