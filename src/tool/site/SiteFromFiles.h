#pragma once

#include <QStringList>

#include "SiteWriter.h"

// Writes the site of the passports under paths, walked as check walks them, each work's page as
// its file is read; the problems page holds what check finds, across the files too. Returns the
// exit code: 0, or 1 when any file is no passport (those are listed on standard error).
int WriteSiteFromFiles(const QStringList& paths, SiteWriter& writer);
