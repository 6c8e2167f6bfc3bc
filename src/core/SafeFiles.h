#pragma once
// The file calls with which every passport is saved and read: a write that replaces a file whole
// or not at all, and an open that never blocks on a pipe or a device. The calls themselves are in
// unix/ and windows/.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Writes bytes to path, replacing the regular file or the link that is there; anything else there
// (a folder, a device, a named pipe) is refused and left alone. The bytes go to a fresh temporary
// file in the same folder which is then renamed over path, so a symbolic link at path is replaced,
// never followed, and a failed write leaves the earlier file whole. A read-only file at path is
// respected. Raises AppError with the reason when the file cannot be created or written.
void WriteFileReplacing(const QString& path, const QByteArray& bytes);

// A file opened for reading, or the Russian reason why it could not be opened.
struct OpenedFile {
    std::unique_ptr<QFile> file;
    QString reason;
};

// Opens path for reading only when it is a regular file (or a link to one). Anything else is
// refused without being opened, so that a named pipe or a device never blocks the program.
OpenedFile OpenRegularFileForReading(const QString& path);

// Deletes path (a link itself, never its target) if it exists; a failure is silently ignored.
void RemoveFileIfPresent(const QString& path);
