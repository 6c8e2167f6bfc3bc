#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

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

inline EwzRun RunEwz(const QStringList& arguments, const QString& workingFolder = QString(),
                     const QByteArray& input = QByteArray()) {
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.start(QStringLiteral(VELMORA_EWZ_PATH), arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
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
