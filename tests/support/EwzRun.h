#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>

// Runs the ewz of this build (its path comes from CMake, for the tool tests only) and collects
// what it printed. A run that crashed or did not start has exit code -1.
struct EwzRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A path as ewz prints it: with the system's own separators (backslashes on Windows).
inline QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Where its error stream goes: apart, or into `out`, interleaved as printed.
enum class EwzStreams { Separate, Merged };

// Starts ewz; false when it could not be started. A child that has not reached ewz within half a
// minute is stuck between fork and exec: the test programs built with ThreadSanitizer have more
// than one thread, and the child's copy of the sanitizer's locks can be held by a thread that it
// does not have. Such a child is killed and started again.
inline bool StartEwz(QProcess& process, const QStringList& arguments) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        process.start(QStringLiteral(VELMORA_EWZ_PATH), arguments);
        if (process.waitForStarted(30000)) {
            return true;
        }
        process.kill();
        process.waitForFinished(5000);
    }
    return false;
}

// A run still going after the timeout is ended and counts as one that crashed.
inline EwzRun RunEwz(const QStringList& arguments, const QString& workingFolder = QString(),
                     const QByteArray& input = QByteArray(),
                     EwzStreams streams = EwzStreams::Separate,
                     std::chrono::milliseconds timeout = std::chrono::minutes(2)) {
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    if (streams == EwzStreams::Merged) {
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    if (!StartEwz(process, arguments)) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    EwzRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
