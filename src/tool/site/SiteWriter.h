#pragma once

#include <QString>
#include <functional>

#include "SiteIndex.h"
#include "SiteWork.h"

// Writes the site into its folder as the works arrive: each work's page and picture at once, its
// card into the index's spools; the index and the problems page at the end.
class SiteWriter {
public:
    // Prepares folder: made when missing; an empty folder or one that holds an earlier site of
    // this command is taken (the earlier site's files are removed first, so that a public site
    // never keeps a committee's page); anything else is refused. Raises AppError.
    SiteWriter(QString folder, bool publicSite);

    // Writes the work's page and picture; returns its page number. Raises AppError.
    int Add(const SiteWork& work);

    // Writes the index, and for the committee the problems page (see WriteProblemsPage).
    void Finish(long long problemFiles, const std::function<bool(SiteProblemFile&)>& next);

    bool Public() const { return m_public; }
    int Works() const { return m_works; }

private:
    void WriteNewFile(const QString& name, const QByteArray& bytes) const;

    QString m_folder;
    bool m_public;
    SiteIndex m_index;
    int m_works = 0;
};
