#pragma once

#include <QString>
#include <functional>

#include "SiteWork.h"

// The committee's page of problems: every file that has any, what they are, and the contacts to
// ask. next fills in the next file and returns false after the last one; files says how many
// there are. Raises AppError when the page cannot be written.
void WriteProblemsPage(const QString& path, long long files,
                       const std::function<bool(SiteProblemFile&)>& next);
