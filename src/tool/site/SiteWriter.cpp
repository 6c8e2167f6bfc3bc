/*
 * Claims a folder for a site and fills it while the works arrive. The constructor clears an
 * earlier site, makes the subfolders and puts in the marker, stylesheet and script. Each work then
 * gets its page, its picture and its card under one running number, and the finish has the index
 * put together from the cards. Files are opened here as new ones, so the clearing has to come
 * before the writing.
 */
#include "SiteWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "AppError.h"
#include "ProblemsPage.h"
#include "SiteHtml.h"
#include "WorkPage.h"

namespace {

// Marks a folder as a site of this command, so that writing it again may replace it.
constexpr char kMarkerFile[] = ".ewz-site";

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Removes the files an earlier site wrote, links as links; other files are left alone.
void RemoveEarlierSite(const QDir& folder) {
    for (const char* name : {kIndexFile, kProblemsFile, kStylesheetFile, kScriptFile}) {
        QFile::remove(folder.filePath(QLatin1String(name)));
    }
    const std::pair<const char*, const char*> parts[] = {{kWorksFolder, "*.html"},
                                                         {kPicturesFolder, "*.jpg"}};
    for (const auto& [subfolder, pattern] : parts) {
        QDir inside(folder.filePath(QLatin1String(subfolder)));
        const QFileInfo info(inside.path());
        // A subfolder that is a link is passed over, so nothing outside the site is deleted
        // through it; MakeSubfolder then refuses it.
        if (!info.exists() || info.isSymLink() || !info.isDir()) {
            continue;
        }
        // QDir::System is needed to list links whose target is gone, which Files alone leaves out.
        for (const QString& name :
             inside.entryList({QLatin1String(pattern)}, QDir::Files | QDir::System)) {
            inside.remove(name);
        }
    }
}

void MakeSubfolder(const QDir& folder, const char* name) {
    const QString path = folder.filePath(QLatin1String(name));
    const QFileInfo info(path);
    // The link test comes first because exists() follows a link and is false for a dangling one. A
    // real folder is reused.
    if (info.isSymLink() || (info.exists() && !info.isDir()) ||
        (!info.exists() && !folder.mkdir(QLatin1String(name)))) {
        throw AppError(QStringLiteral("Не удается создать папку «%1»").arg(Shown(path)));
    }
}

}  // namespace

SiteWriter::SiteWriter(QString folder, bool publicSite)
    : m_folder(std::move(folder)), m_public(publicSite), m_index(publicSite) {
    const QFileInfo info(m_folder);
    if (m_folder.isEmpty() || (info.exists() && !info.isDir()) ||
        (!info.exists() && !QDir().mkpath(m_folder))) {
        throw AppError(QStringLiteral("Не удается создать папку «%1»").arg(Shown(m_folder)));
    }
    const QDir dir(m_folder);
    // Hidden entries count, or a folder with nothing but dot files would pass as empty.
    const bool empty =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty();
    if (!empty) {
        if (!QFileInfo(dir.filePath(QLatin1String(kMarkerFile))).isFile()) {
            throw AppError(QStringLiteral("Папка «%1» не пуста и не содержит сайта, записанного "
                                          "ewz site: укажите новую или пустую папку")
                               .arg(Shown(m_folder)));
        }
        RemoveEarlierSite(dir);
    }
    MakeSubfolder(dir, kWorksFolder);
    MakeSubfolder(dir, kPicturesFolder);
    // The old marker must go, since WriteNewFile fails on an existing name. The new one precedes
    // the other files, so a run that stops later leaves a folder the next run accepts.
    QFile::remove(dir.filePath(QLatin1String(kMarkerFile)));
    WriteNewFile(QLatin1String(kMarkerFile), QByteArrayLiteral("ewz site\n"));
    WriteNewFile(QLatin1String(kStylesheetFile), SiteStylesheet());
    WriteNewFile(QLatin1String(kScriptFile), SiteScript());
}

void SiteWriter::WriteNewFile(const QString& name, const QByteArray& bytes) const {
    // The folder's own files were removed above, so every file is new: NewOnly never writes
    // through a link that something else left there.
    QFile file(QDir(m_folder).filePath(name));
    // The flush brings out errors of buffered data here, where they can still be raised.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(Shown(file.fileName()), file.errorString()));
    }
}

int SiteWriter::Add(const SiteWork& work) {
    const int page = ++m_works;
    if (!work.pictureJpeg.isEmpty()) {
        WriteNewFile(PicturePath(page), work.pictureJpeg);
    }
    WriteNewFile(WorkPagePath(page), WorkPageHtml(work, page, m_public).toUtf8());
    // The card comes last, so the index lists a work only after its page and picture are written.
    m_index.Add(work, page);
    return page;
}

void SiteWriter::Finish(long long problemFiles, const std::function<bool(SiteProblemFile&)>& next) {
    m_index.Write(QDir(m_folder).filePath(QLatin1String(kIndexFile)), m_works);
    // For a public site next is not called at all.
    if (!m_public) {
        WriteProblemsPage(QDir(m_folder).filePath(QLatin1String(kProblemsFile)), problemFiles,
                          next);
    }
}
