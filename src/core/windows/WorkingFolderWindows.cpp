#include <QDir>

#include "AppError.h"
#include "FileMessages.h"
#include "Win32Files.h"
#include "WorkingFolder.h"

// windows.h (through Win32Files.h) first: the security headers rely on its types.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

// The working folder on Windows: a folder of our own in the user's temporary folder that only the
// user may open, reached without following links (reparse points).

namespace {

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
