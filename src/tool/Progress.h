#pragma once

#include <QString>
#include <chrono>
#include <cstdio>

// A progress line on standard error, redrawn at most a few times a second, and only when standard
// error is a terminal: redirected output holds none of it.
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
    QString m_verb;
    bool m_shown;
    bool m_drawn = false;
    long long m_count = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

// Writes text to a standard stream as UTF-8.
void Print(std::FILE* stream, const QString& text);
