#pragma once

#include <QString>

#include "SiteWork.h"

// A work's own page: its passport as the preview shows it (title, picture and caption, sections,
// school year, authors and teachers, the texts), and for the committee the identifiers, contacts,
// note and the file's problems. page numbers the work on the site, from 1.
QString WorkPageHtml(const SiteWork& work, int page, bool publicSite);

// The sections of a work as the preview names them, joined by "; ".
QString SectionNames(const SiteWork& work);
