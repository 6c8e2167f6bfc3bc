#pragma once

#include <QString>
#include <chrono>

#include "StandardStreams.h"

// A progress line on standard error, redrawn at most a few times a second, and only when standard
// error is a terminal that can redraw a line: redirected output holds none of it.
class Progress {
public:
    explicit Progress(QString verb);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Step();
    // Wipes the line, so that messages that follow start on a clean line.
    void Clear();

    // The walk of the files tells how many it gives once it has found them all; every line drawn
    // after that shows "N из M". The walk runs on the working threads, the line on the consuming
    // one.
    static void WalkStarted();
    static void WalkEnded(long long total);

private:
    void Draw(const QString& line);

    QString m_verb;
    LineRedraw m_redraw;
    bool m_drawn = false;
    qsizetype m_drawnLength = 0;
    long long m_count = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastDrawn;
};
