#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Names of the working files that the picture, preview and save commands keep in PreviewFolder().
inline constexpr char kPreviewPictureName[] = "preview.ewz.jpg";
inline constexpr char kPreviewDocumentName[] = "preview.ewz.xml";
inline constexpr char kPreviewStylesheetName[] = "preview.ewz.xsl";

// The folder of the working files, ending with a separator: "velmora-passport" in the user's
// runtime folder (on Windows the user's temporary folder), created private to the user (mode 0700;
// on Windows an access list that admits the user alone) and refused when it is a link or belongs
// to someone else, so that nobody can plant files or links there. Raises AppError when the folder
// cannot be made safe.
QString PreviewFolder();

// The same folder under an explicit parent (tests use a temporary parent).
QString PreviewFolderIn(const QString& parent);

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
