#include "PreviewPage.h"

#include "WorkingFiles.h"
#include "XsltTransform.h"

void WritePreviewPage(const QString& folder) {
    const QByteArray page = ApplyStylesheet(folder + QLatin1String(kPreviewStylesheetName),
                                            folder + QLatin1String(kPreviewDocumentName));
    WriteFileReplacing(folder + QLatin1String(kPreviewPageName), page);
}
