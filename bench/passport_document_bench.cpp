// Times the passport document and its writers, and the preview page built from it, for the largest
// passport the window can make: every text at its limit, every list full, a full picture buffer.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "Base64.h"
#include "BenchTiming.h"
#include "PassportDocument.h"
#include "PreviewPage.h"
#include "PreviewTemplate.h"
#include "WorkingFolder.h"

// The order of the measurements matters: the text left by the last build is what gets written, and
// the page step receives only the folder prefix, so the document and the stylesheet are put there
// before it.
int main() {
    // The buffer starts uninitialized, so the loop below has to set every byte.
    QByteArray picture(300000, Qt::Uninitialized);  // the picture file's buffer size
    for (int i = 0; i < picture.size(); ++i) {
        // The conversion keeps the low eight bits, and as 131 is odd the pattern runs through all
        // 256 byte values before repeating. It is not a real image; here it is only encoded as
        // Base64.
        picture[i] = char(i * 131 + 7);
    }
    PassportDocumentInput input;
    input.title = QString(250, u'З');
    input.description = QString(500, u'я');
    input.manual = QString(500, u'м');
    input.notes = QString(2000, u'ж');
    input.subjectIds = {2, 6, 10, 19, 0};
    input.languages = {true, true, true, true, QStringLiteral("латынь")};
    for (int i = 0; i < 10; ++i) {
        input.authors.push_back({"111-222-333", "\xC8\xE2\xE0\xED\xEE\xE2", "I", "I"});
    }
    for (int i = 0; i < 3; ++i) {
        input.teachers.push_back({"444-555-666", "\xCF\xE5\xF2\xF0\xEE\xE2", "I", "I"});
    }
    input.picturePresent = true;
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(picture, kPictureBase64GroupsPerLine));
    input.pictureWidth = input.pictureHeight = 300;

    QString text;
    const double build = MedianMilliseconds(21, [&] { text = BuildPassportXML(input, true); });
    QTemporaryDir folder;
    // File names are appended directly to the prefix, hence the slash.
    const QString prefix = folder.path() + QLatin1Char('/');
    const QString documentPath = prefix + QLatin1String(kPreviewDocumentName);
    const double write = MedianMilliseconds(21, [&] { WritePassportFile(documentPath, text); });
    const double stylesheet = MedianMilliseconds(21, [&] { WritePreviewTemplate(prefix); });
    const double page = MedianMilliseconds(21, [&] { WritePreviewPage(prefix); });
    // Not opened: size() asks the file system, so the page must already have been written.
    QFile written(prefix + QLatin1String(kPreviewPageName));
    std::printf("document of %lld characters: build %.2f ms, write %.2f ms\n",
                static_cast<long long>(text.size()), build, write);
    std::printf("stylesheet of %lld bytes: decode and write %.2f ms\n",
                static_cast<long long>(PreviewTemplateBytes().size()), stylesheet);
    std::printf("preview page of %lld bytes: transform and write %.2f ms\n",
                static_cast<long long>(written.size()), page);
    return 0;
}
