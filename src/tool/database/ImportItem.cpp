#include "ImportItem.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "CrossChecks.h"
#include "FileDigest.h"
#include "FileNames.h"
#include "PassportChecks.h"
#include "Registry.h"
#include "StoredPaths.h"

namespace {

// The file's size and last change in milliseconds since 1970; nothing when it cannot be seen.
std::pair<qint64, qint64> StampOf(const QString& path) {
    std::error_code error;
    const std::filesystem::path name = FileSystemPath(path);
    const auto time = std::filesystem::last_write_time(name, error);
    const auto size = error ? 0 : std::filesystem::file_size(name, error);
    if (error) {
        return {-1, 0};
    }
    const auto system = std::chrono::file_clock::to_sys(time);
    return {
        qint64(size),
        std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count()};
}

// Passports without a title or without authors cannot be told apart by their work: each is kept
// as the work of its own file.
QString WorkKeyOf(const PassportDocumentInput& input, const QString& filePath) {
    const bool titled = std::any_of(input.title.begin(), input.title.end(),
                                    [](QChar c) { return c.unicode() > 32 && !c.isSpace(); });
    if (!titled || input.authors.empty()) {
        return QStringLiteral("файл: ") + filePath;
    }
    return CrossChecks::WorkKeyText(input);
}

}  // namespace

bool FileStillHas(const QString& path, qint64 modifiedMs, const QByteArray& sha256) {
    return StampOf(path).second == modifiedMs && FileSha256(path) == sha256;
}

ImportItem PrepareImportItem(const WalkedPath& walked, const Registry* registry,
                             const QString& shown) {
    ImportItem item;
    item.file = shown.isEmpty() ? ShownFileName(walked.path) : shown;
    item.filePath = StoredFilePath(walked.path);
    item.registrySha256 = registry ? registry->Sha256() : QByteArray();
    // The digest must be of the bytes the reader judged: a file that changes meanwhile (its size
    // or time) is read again, and refused when it changes once more.
    std::optional<ToolRead> read;
    for (int attempt = 0; attempt < 2 && !read; ++attempt) {
        const auto before = StampOf(walked.path);
        const QByteArray digest = walked.error.isEmpty() ? FileSha256(walked.path) : QByteArray();
        ToolRead once = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
        if (!once.structural && StampOf(walked.path) != before) {
            continue;
        }
        read = std::move(once);
        item.sourceSha256 = digest;
        item.modifiedMs = before.second;
    }
    if (!read) {
        item.problems.push_back(
            {QLatin1String(kUnreadableCode),
             QStringLiteral("файл меняется, пока его читают; проверьте его позже")});
        return item;
    }
    item.problems = PassportProblems(*read, registry);
    item.clean = item.problems.empty();
    if (read->passport && !read->structural) {
        const PassportDocumentInput& input = read->passport->input;
        item.workKey = WorkKeyOf(input, item.filePath);
        item.storedUnixTime = input.storedUnixTime;
        item.rows = BuildWorkRows(item, input, read->passport->picture.jpeg);
    }
    return item;
}
