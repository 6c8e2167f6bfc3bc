#pragma once

#include <QString>

// Where a passport dialog starts: the folder of the passport last saved or opened in this run,
// else the current folder, when it holds passports; otherwise the user's Documents folder. Never
// inside the program's own folder, which an installed copy keeps hidden and its uninstaller
// removes.
QString PassportDialogFolder(const QString& lastFolder);

// The same choice among given folders.
QString ChoosePassportDialogFolder(const QString& lastFolder, const QString& currentFolder,
                                   const QString& documentsFolder, const QString& programFolder);

// Where the picture dialog starts: the folder of the picture last chosen in this run, else the
// user's Pictures folder, else Documents; never inside the program's own folder.
QString PictureDialogFolder(const QString& lastFolder);

// The same choice among given folders.
QString ChoosePictureDialogFolder(const QString& lastFolder, const QString& picturesFolder,
                                  const QString& documentsFolder, const QString& programFolder);
