/*
 * Picks the folder in which a file dialog opens. The functions that take only the last folder look
 * up the standard folders and the program's own, then hand them to the choosing functions, which
 * test the candidates on disk and fall back on the home folder. Nothing is remembered here between
 * calls.
 */
#include "PassportFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "SaveChecks.h"

namespace {

bool HoldsPassports(const QString& folder) {
    const QString pattern = QLatin1Char('*') + QLatin1String(kPassportSuffix);
    return !QDir(folder).entryList({pattern}, QDir::Files).isEmpty();
}

bool IsInside(const QString& folder, const QString& outer) {
    // Canonical paths have links and ".." resolved; a path that does not exist gives an empty one
    // and counts as outside.
    const QString path = QFileInfo(folder).canonicalFilePath();
    const QString outerPath = QFileInfo(outer).canonicalFilePath();
    if (path.isEmpty() || outerPath.isEmpty()) {
        return false;
    }
    // The added slash keeps siblings apart: /opt/app2 is not inside /opt/app, but /opt/app/data
    // is.
    return path == outerPath || path.startsWith(outerPath + QLatin1Char('/'));
}

}  // namespace

QString ChoosePassportDialogFolder(const QString& lastFolder, const QString& currentFolder,
                                   const QString& documentsFolder, const QString& programFolder) {
    // A last folder that fails the test below gives way to Documents, not to the current folder.
    QString candidate = lastFolder.isEmpty() ? currentFolder : lastFolder;
    if (!candidate.isEmpty() && HoldsPassports(candidate) && !IsInside(candidate, programFolder)) {
        return candidate;
    }
    return QFileInfo(documentsFolder).isDir() ? documentsFolder : QDir::homePath();
}

QString ChoosePictureDialogFolder(const QString& lastFolder, const QString& picturesFolder,
                                  const QString& documentsFolder, const QString& programFolder) {
    // Being an existing folder is enough here; it need not hold pictures.
    for (const QString& candidate : {lastFolder, picturesFolder, documentsFolder}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir() &&
            !IsInside(candidate, programFolder)) {
            return candidate;
        }
    }
    return QDir::homePath();
}

QString PictureDialogFolder(const QString& lastFolder) {
    return ChoosePictureDialogFolder(
        lastFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QCoreApplication::applicationDirPath());
}

QString PassportDialogFolder(const QString& lastFolder) {
    return ChoosePassportDialogFolder(
        lastFolder, QDir::currentPath(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QCoreApplication::applicationDirPath());
}
