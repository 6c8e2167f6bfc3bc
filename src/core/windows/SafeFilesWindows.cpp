#include <QFileInfo>
#include <QRandomGenerator>

#include "AppError.h"
#include "FileMessages.h"
#include "SafeFiles.h"
#include "Win32Files.h"

// The save's and the reader's file calls on Windows: files replaced through a temporary file and
// a move, never written through a link, and opened only when they are plain files.

namespace {

QString DeviceReason() {
    return QStringLiteral("это не файл, а устройство");
}

// The attributes of what stands at path (INVALID_FILE_ATTRIBUTES when nothing does); a link is
// judged as itself.
DWORD AttributesOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return data.dwFileAttributes;
}

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// A fresh file with a short random name beside target, deleted again unless it was moved there.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString& target) {
        const QString folder = QFileInfo(target).absolutePath();
        for (int attempt = 0; attempt < 100 && !m_handle; ++attempt) {
            const QString name =
                QStringLiteral("/.velmora-%1")
                    .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
            m_path = NativePath(folder + name);
            m_handle = Wrap(::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!m_handle && ::GetLastError() != ERROR_FILE_EXISTS) {
                break;
            }
        }
        m_error = m_handle ? ERROR_SUCCESS : ::GetLastError();
    }
    ~TemporaryFile() {
        m_handle.reset();
        if (!m_path.empty() && !m_moved) {
            ::DeleteFileW(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return bool(m_handle); }
    DWORD OpenError() const { return m_error; }
    const std::wstring& Path() const { return m_path; }

    // Writes all bytes and waits until the disk has them, so a late failure is not missed.
    bool WriteAndFlush(const QByteArray& bytes) {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 30));
            if (!::WriteFile(m_handle.get(), data, chunk, &written, nullptr)) {
                return false;
            }
            data += written;
            left -= written;
        }
        return ::FlushFileBuffers(m_handle.get()) != 0;
    }
    void Close() { m_handle.reset(); }
    void MarkMoved() { m_moved = true; }

private:
    std::wstring m_path;
    Handle m_handle;
    DWORD m_error = ERROR_SUCCESS;
    bool m_moved = false;
};

}  // namespace

void WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    const std::wstring native = NativePath(path);
    const DWORD existing = AttributesOf(native);
    // The move below would put the file in place of a folder; a device name (NUL, COM1) is no
    // file either.
    if (existing != INVALID_FILE_ATTRIBUTES && !IsLink(existing) &&
        (existing & FILE_ATTRIBUTE_DIRECTORY)) {
        throw AppError(FileCreateErrorMessage(path, IsFolderReason()));
    }
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DEVICE)) {
        throw AppError(FileCreateErrorMessage(path, DeviceReason()));
    }
    if (IsPlainFile(existing) && (existing & FILE_ATTRIBUTE_READONLY)) {
        throw AppError(
            FileCreateErrorMessage(path, QStringLiteral("файл доступен только для чтения")));
    }
    // A short temporary name, so that a target name near the file system's limit still works.
    TemporaryFile temporary(path);
    if (!temporary.IsOpen()) {
        throw AppError(FileCreateErrorMessage(path, ErrorReason(temporary.OpenError())));
    }
    if (!temporary.WriteAndFlush(bytes)) {
        throw AppError(FileCreateErrorMessage(path, LastErrorReason()));
    }
    temporary.Close();
    // An earlier file keeps its access list and attributes, as ReplaceFile carries them over; a
    // link (or nothing) at path is replaced by the new file itself, never followed.
    const bool replaced = IsPlainFile(existing)
                              ? ::ReplaceFileW(native.c_str(), temporary.Path().c_str(), nullptr,
                                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : ::MoveFileExW(temporary.Path().c_str(), native.c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        throw AppError(FileCreateErrorMessage(path, LastErrorReason()));
    }
    temporary.MarkMoved();
}

OpenedFile OpenRegularFileForReading(const QString& path) {
    OpenedFile opened;
    const std::wstring native = NativePath(path);
    // Judged before it is opened, and again on the handle: a device opened for reading may wait.
    const Handle handle =
        Wrap(::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        // As on the other systems, a file whose folder is missing is not found.
        opened.reason = error == ERROR_PATH_NOT_FOUND ? NotFoundReason() : ErrorReason(error);
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        opened.reason = DeviceReason();
        return opened;
    }
    if (!::GetFileInformationByHandle(handle.get(), &information)) {
        opened.reason = LastErrorReason();
        return opened;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        opened.reason = IsFolderReason();
        return opened;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        opened.reason = file->error() == QFileDevice::PermissionsError
                            ? NoAccessReason()
                            : QStringLiteral("ошибка системы (%1)").arg(file->errorString());
        return opened;
    }
    opened.file = std::move(file);
    return opened;
}

void RemoveFileIfPresent(const QString& path) {
    // DeleteFile removes a symbolic link itself, never its target.
    ::DeleteFileW(NativePath(path).c_str());
}
