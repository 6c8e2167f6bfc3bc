/*
 * Turns one path of the walk into a ToolRead: the passport, if there is one, and its problems as
 * codes with Russian details. An error of the walk, of the reading or of a file that keeps
 * changing ends as a single unreadable problem. Otherwise the reader's problems are copied in
 * their order, after a note on a wrong file name.
 */
#include "ToolRead.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "AppError.h"
#include "FileNames.h"

namespace {

// No passport is set, and structural tells callers so without a search through the codes.
ToolRead Unreadable(const QString& reason) {
    ToolRead read;
    read.problems.push_back({QLatin1String(kUnreadableCode), reason});
    read.structural = true;
    return read;
}

// Size and time of the last change, read without the local-time conversion of QFileInfo, which
// takes a process-wide lock.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// File system errors go into the error code and do not throw; reporting them is left to the
// reading itself.
FileStamp StampOf(const QString& path) {
    std::error_code error;
    const std::filesystem::directory_entry entry(FileSystemPath(path), error);
    if (error) {
        return {};
    }
    return {entry.file_size(error), entry.last_write_time(error)};
}

}  // namespace

ToolRead ReadWalkedPassport(const WalkedPath& walked, PassportReading reading) {
    if (!walked.error.isEmpty()) {
        return Unreadable(walked.error);
    }
    // A file written while it was read would give a verdict on bytes of two versions: it is read
    // once more, and refused when it changes again.
    constexpr int kReadings = 2;
    std::optional<PassportReadResult> result;
    try {
        for (int i = 0; i < kReadings && !result; ++i) {
            const FileStamp before = StampOf(walked.path);
            PassportReadResult once = ReadPassportFile(walked.path, reading);
            // Equal stamps before and after mean no change was seen; otherwise result stays empty
            // and the loop goes round again.
            if (StampOf(walked.path) == before) {
                result = std::move(once);
            }
        }
    } catch (const AppError& error) {
        return Unreadable(error.message());
    }
    if (!result) {
        return Unreadable(QStringLiteral("файл меняется, пока его читают; проверьте его позже"));
    }
    ToolRead read;
    read.passport = std::move(result->passport);
    if (walked.misnamed) {
        read.problems.push_back(
            {QLatin1String(kFileNameCode),
             QStringLiteral("паспорт под другим именем: имя файла паспорта должно оканчиваться "
                            "на «.ewz.xml»")});
    }
    for (const PassportProblem& problem : result->problems) {
        const QString detail =
            problem.line > 0
                ? QStringLiteral("строка %1: %2").arg(QString::number(problem.line), problem.detail)
                : problem.detail;
        read.problems.push_back({QString(PassportProblemCode(problem.kind)), detail});
        // Problems of other kinds leave structural false.
        if (problem.kind == PassportProblemKind::NotXml ||
            problem.kind == PassportProblemKind::NotPassport) {
            read.structural = true;
        }
    }
    return read;
}
