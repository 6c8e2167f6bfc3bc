#pragma once
// The private folder of the working files (the picture, the preview and its stylesheet) and their
// names. Made in unix/ and windows/.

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

// The name of our own folder inside the parent that PreviewFolder() chooses.
inline constexpr char kWorkingFolderName[] = "velmora-passport";
