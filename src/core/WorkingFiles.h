#pragma once

#include <QByteArray>
#include <QString>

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

// Writes bytes to path, replacing what is there. The bytes go to a fresh temporary file in the same
// folder which is then renamed over path, so a symbolic link at path is replaced, never followed,
// and a failed write leaves the earlier file whole. A read-only file at path is respected. Raises
// AppError with the reason when the file cannot be created or written.
void WriteFileReplacing(const QString& path, const QByteArray& bytes);

// Deletes path (a link itself, never its target) if it exists; a failure is silently ignored.
void RemoveFileIfPresent(const QString& path);
