#pragma once

#include <QString>

#include "SiteWriter.h"

// Writes the site of the works that the committee's database holds, read with OpenSiteDatabase,
// in the order of their files' real paths. Returns the exit code: 0, or 2 when the database cannot
// be read (the message is printed).
int WriteSiteFromDatabase(const QString& targetText, SiteWriter& writer);
