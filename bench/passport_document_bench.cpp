// Times the document build and the two writers with the largest picture the window can hold.
#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "Base64.h"
#include "PassportDocument.h"
#include "PreviewTemplate.h"

namespace {

double MedianMilliseconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    QByteArray picture(300000, Qt::Uninitialized);  // the picture file's buffer size
    for (int i = 0; i < picture.size(); ++i) {
        picture[i] = char(i * 131 + 7);
    }
    PassportDocumentInput input;
    input.title = QStringLiteral("Заря");
    input.description = QString(250, QLatin1Char('a')) + QStringLiteral("\n") + QString(249, u'я');
    input.notes = QString(2000, u'ж');
    input.subjectIds = {2, 6, 10, 19, 0};
    input.languages = {true, true, true, true, QStringLiteral("латынь")};
    for (int i = 0; i < 10; ++i) {
        input.authors.push_back({"111-222-333", "\xC8\xE2\xE0\xED\xEE\xE2", "I", "I"});
    }
    input.picturePresent = true;
    input.pictureBase64 = QString::fromLatin1(Base64EncodeToBytes(picture, 19));
    input.pictureWidth = input.pictureHeight = 300;

    QString text;
    const double build = MedianMilliseconds(21, [&] { text = BuildPassportXML(input, false); });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("passport.ewz.xml"));
    const double write = MedianMilliseconds(21, [&] { WritePassportFile(path, text); });
    const QString prefix = folder.path() + QLatin1Char('/');
    const double stylesheet = MedianMilliseconds(21, [&] { WritePreviewTemplate(prefix); });
    std::printf("document of %lld characters: build %.2f ms, write %.2f ms\n",
                static_cast<long long>(text.size()), build, write);
    std::printf("stylesheet of %lld bytes: decode and write %.2f ms\n",
                static_cast<long long>(PreviewTemplateBytes().size()), stylesheet);
    return 0;
}
