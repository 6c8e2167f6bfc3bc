#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <memory>

#include "SiteWork.h"

// The index page, built while the works are read: each work's card is appended to a spool file of
// each of its sections, so that memory stays flat for any number of works, and the page is put
// together from the spools in the order of the sections at the end.
class SiteIndex {
public:
    explicit SiteIndex(bool publicSite);

    // Adds the card of the work numbered page. Raises AppError when a spool cannot be written.
    void Add(const SiteWork& work, int page);

    // Writes the whole page to path. Raises AppError.
    void Write(const QString& path, int works);

private:
    // Section ids up to 24 by id; 0 for works without a known section.
    static constexpr int kSlots = 25;

    struct Spool {
        std::unique_ptr<QFile> file;
        int count = 0;
    };

    QFile& SpoolOf(int section);

    bool m_public;
    QTemporaryDir m_folder;
    std::array<Spool, kSlots> m_spools;
};

// "1 работа", "3 работы", "5 работ".
QString WorksCount(long long count);
