/*
 * Builds the whole page in memory before the write, so a failed transformation leaves an earlier
 * page untouched.
 */
#include "PreviewPage.h"

#include "SafeFiles.h"
#include "WorkingFolder.h"
#include "XsltTransform.h"

void WritePreviewPage(const QString& folder) {
    const QByteArray page = ApplyStylesheet(folder + QLatin1String(kPreviewStylesheetName),
                                            folder + QLatin1String(kPreviewDocumentName));
    WriteFileReplacing(folder + QLatin1String(kPreviewPageName), page);
}
