#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "AppError.h"
#include "WorkingFiles.h"
#include "WorkingFilesPlatform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the security headers rely on its types.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

// The working files on Windows: a folder of our own in the user's temporary folder that only the
// user may open, reached without following links (reparse points).

namespace {

// Win32 wants backslashes, and a path of MAX_PATH or more needs the "\\?\" form.
std::wstring NativePath(const QString& path) {
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\"))) {
        native.prepend(QLatin1String("\\\\?\\"));
    }
    return native.toStdWString();
}

// The Russian reason for a Win32 error code, in the words the other systems use.
QString ErrorReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return NotFoundReason();
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return QStringLiteral("папка не найдена");
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return NoAccessReason();
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return DiskFullReason();
        case ERROR_WRITE_PROTECT:
            return QStringLiteral("диск доступен только для чтения");
        case ERROR_FILENAME_EXCED_RANGE:
            return QStringLiteral("слишком длинное имя");
        case ERROR_INVALID_NAME:
            return QStringLiteral("недопустимое имя");
        default:
            return QStringLiteral("ошибка системы (%1)").arg(error);
    }
}

QString DeviceReason() {
    return QStringLiteral("это не файл, а устройство");
}

QString LastErrorReason() {
    return ErrorReason(::GetLastError());
}

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle Wrap(HANDLE handle) {
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The security identifier of the user this process runs as.
std::vector<unsigned char> CurrentUserSid() {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const Handle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    std::vector<unsigned char> copy(::GetLengthSid(sid));
    ::CopySid(DWORD(copy.size()), copy.data(), sid);
    return copy;
}

// A security descriptor whose protected access list admits the user alone, to everything in the
// folder (inherited by its files).
std::unique_ptr<void, LocalFreer> PrivateDescriptor(const std::vector<unsigned char>& userSid) {
    LPWSTR sidText = nullptr;
    if (userSid.empty() ||
        !::ConvertSidToStringSidW(PSID(const_cast<unsigned char*>(userSid.data())), &sidText)) {
        return nullptr;
    }
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sidText) + L")";
    ::LocalFree(sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return nullptr;
    }
    return std::unique_ptr<void, LocalFreer>(descriptor);
}

// Opens a path itself, not what a link or junction there points at.
Handle OpenWithoutFollowing(const std::wstring& path, DWORD access) {
    return Wrap(::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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

QString PreviewFolderIn(const QString& parent) {
    const QString folder = QDir(parent).absoluteFilePath(QLatin1String(kWorkingFolderName));
    const std::wstring native = NativePath(folder);
    const std::vector<unsigned char> user = CurrentUserSid();
    const auto descriptor = PrivateDescriptor(user);
    if (!descriptor) {
        throw AppError(FolderErrorMessage(folder, LastErrorReason()));
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    if (!::CreateDirectoryW(native.c_str(), &attributes) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw AppError(FolderErrorMessage(folder, LastErrorReason()));
    }
    // Open without following a link, then judge and mend what was actually opened.
    const Handle dir = OpenWithoutFollowing(native, READ_CONTROL | WRITE_DAC);
    if (!dir) {
        throw AppError(FolderErrorMessage(folder, LastErrorReason()));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(dir.get(), &information)) {
        throw AppError(FolderErrorMessage(folder, LastErrorReason()));
    }
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw AppError(
            FolderErrorMessage(folder, QStringLiteral("это не папка, а ссылка или файл")));
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR ownerDescriptor = nullptr;
    const DWORD queried = ::GetSecurityInfo(dir.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                            &owner, nullptr, nullptr, nullptr, &ownerDescriptor);
    const std::unique_ptr<void, LocalFreer> ownerHolder(ownerDescriptor);
    if (queried != ERROR_SUCCESS) {
        throw AppError(FolderErrorMessage(folder, ErrorReason(queried)));
    }
    if (owner == nullptr || !::EqualSid(owner, PSID(const_cast<unsigned char*>(user.data())))) {
        throw AppError(
            FolderErrorMessage(folder, QStringLiteral("папка принадлежит другому пользователю")));
    }
    // Whatever access list the folder had, it now admits the user alone.
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL privateList = nullptr;
    ::GetSecurityDescriptorDacl(descriptor.get(), &present, &privateList, &defaulted);
    const DWORD mended = ::SetSecurityInfo(
        dir.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, privateList, nullptr);
    if (mended != ERROR_SUCCESS) {
        throw AppError(FolderErrorMessage(folder, ErrorReason(mended)));
    }
    return folder + QLatin1Char('/');
}

QString PreviewFolder() {
    return PreviewFolderIn(QDir::tempPath());
}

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
