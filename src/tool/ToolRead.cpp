#include "ToolRead.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "AppError.h"

namespace {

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

FileStamp StampOf(const QString& path) {
    std::error_code error;
    const std::filesystem::directory_entry entry(path.toStdU16String(), error);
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
    PassportReadResult result;
    try {
        const FileStamp before = StampOf(walked.path);
        result = ReadPassportFile(walked.path, reading);
        // A file written while it was read would give a misleading verdict on bytes of two
        // versions; reading it again after the writer is done gives the true one.
        if (!(StampOf(walked.path) == before)) {
            return Unreadable(
                QStringLiteral("файл изменился во время чтения; проверьте его снова"));
        }
    } catch (const AppError& error) {
        return Unreadable(error.message());
    }
    ToolRead read;
    read.passport = std::move(result.passport);
    for (const PassportProblem& problem : result.problems) {
        const QString detail =
            problem.line > 0 ? QStringLiteral("строка %1: %2").arg(problem.line).arg(problem.detail)
                             : problem.detail;
        read.problems.push_back({QString(PassportProblemCode(problem.kind)), detail});
        if (problem.kind == PassportProblemKind::NotXml ||
            problem.kind == PassportProblemKind::NotPassport) {
            read.structural = true;
        }
    }
    return read;
}
