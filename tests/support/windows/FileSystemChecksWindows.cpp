/*
 * Puts folders and files on Windows into particular access, ownership and link states, and tells
 * which state they are in. The functions that set something up answer with a string that is empty
 * on success and otherwise holds the reason it could not be done. Changes to access lists, owners
 * and links are read back after the Win32 call, because a call can report success while the file
 * system keeps something else. Access lists are written and compared as SDDL text, so the entry a
 * setter writes and the entry a check looks for must stay spelled alike.
 */
#include <QDir>
#include <QFileInfo>

#include "FileSystemChecks.h"
#include "TestFiles.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the security headers rely on its types.
#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace {

std::wstring Native(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

QString Failed(const char* what, DWORD error) {
    return QStringLiteral("%1 failed with error %2").arg(QLatin1String(what)).arg(error);
}

std::wstring CurrentUserSidText() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // The SID that User.Sid points to lies in this same buffer, which therefore has to outlive the
    // conversion to text.
    std::vector<unsigned char> buffer(size);
    std::wstring text;
    LPWSTR sidText = nullptr;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                                 &sidText)) {
        text = sidText;
        ::LocalFree(sidText);
    }
    ::CloseHandle(token);
    return text;
}

// Sets the access list written in SDDL ("D:..."), protected or not as the text says.
QString SetAccessList(const QString& path, const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return Failed("ConvertStringSecurityDescriptorToSecurityDescriptorW", ::GetLastError());
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Points into the descriptor and is no allocation of its own, so the descriptor is freed after
    // the list has been applied.
    PACL list = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    // SetNamedSecurityInfoW takes the protection from its flags and not from the list, so the SDDL
    // prefix decides it: "D:P(A;..." matches at 0 and blocks inheritance from the parent,
    // "D:(A;..." does not match and lets inherited entries in.
    const bool isProtected = sddl.rfind(L"D:P", 0) == 0;
    std::wstring native = Native(path);
    const DWORD result = ::SetNamedSecurityInfoW(
        native.data(), SE_FILE_OBJECT,
        DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION),
        nullptr, nullptr, list, nullptr);
    ::LocalFree(descriptor);
    return result == ERROR_SUCCESS ? QString() : Failed("SetNamedSecurityInfoW", result);
}

// The access list of path as SDDL text, empty when it cannot be read.
std::wstring AccessListText(const QString& path) {
    std::wstring native = Native(path);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    LPWSTR text = nullptr;
    std::wstring result;
    // Asking for the DACL part alone makes the text start at "D:", which the whole-text comparison
    // in IsPrivateToUser needs.
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

// Sets the access list and checks that the file system kept the entry that tells it apart.
QString SetAccessListKept(const QString& path, const std::wstring& sddl,
                          const std::wstring& entry) {
    const QString failed = SetAccessList(path, sddl);
    if (!failed.isEmpty()) {
        return failed;
    }
    // A search instead of a comparison, as the text read back may also carry inherited entries and
    // control flags.
    if (AccessListText(path).find(entry) == std::wstring::npos) {
        return QStringLiteral(
            "this file system does not keep the access lists set on it (Wine "
            "derives them from Unix modes)");
    }
    return {};
}

DWORD AttributesOf(const QString& path) {
    return ::GetFileAttributesW(Native(path).c_str());
}

}  // namespace

// Tries the change on a subfolder made for it, so the access list of folder itself stays as it
// was. Returns an empty string when access lists are kept.
QString AccessListsAreKept(const QString& folder) {
    const QString probe = folder + QStringLiteral("/access-probe");
    if (!QDir().mkdir(probe)) {
        return QStringLiteral("cannot make a probe folder in %1").arg(folder);
    }
    const QString kept = OpenToEveryone(probe);
    QDir().rmdir(probe);
    return kept;
}

// Demands the whole list: protected, with one entry that gives the current user full access and
// passes to files and subfolders. A further entry or another flag makes the texts differ and the
// answer false, as does a SID that cannot be read.
bool IsPrivateToUser(const QString& folder) {
    const std::wstring user = CurrentUserSidText();
    return !user.empty() && AccessListText(folder) == L"D:P(A;OICI;FA;;;" + user + L")";
}

QString OpenToEveryone(const QString& folder) {
    return SetAccessListKept(folder, L"D:(A;OICI;FA;;;WD)", L"(A;OICI;FA;;;WD)");
}

QString MakeSymbolicLink(const QString& target, const QString& link) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Windows stores in the link whether it leads to a folder, so the target has to exist before
    // the link; a missing target gets a file link.
    if (QFileInfo(target).isDir()) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    if (!::CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(), flags)) {
        return QStringLiteral(
                   "this user may not create symbolic links (error %1): that needs "
                   "developer mode or the symbolic-link privilege")
            .arg(::GetLastError());
    }
    // GetFileAttributesW describes the link and not its target, so a real link shows the reparse
    // flag here.
    const DWORD attributes = AttributesOf(link);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return QStringLiteral(
            "CreateSymbolicLink reported a link that it did not make (Wine 8's "
            "does)");
    }
    return {};
}

bool IsPlainFile(const QString& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

QString GiveToAnotherUser(const QString& folder) {
    PSID system = nullptr;
    if (!::ConvertStringSidToSidW(L"S-1-5-18", &system)) {
        return Failed("ConvertStringSidToSidW", ::GetLastError());
    }
    std::wstring native = Native(folder);
    const DWORD result =
        ::SetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, system,
                                nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) {
        ::LocalFree(system);
        return QStringLiteral(
                   "giving a folder to another user needs the restore privilege "
                   "(error %1)")
            .arg(result);
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner points into descriptor, so the comparison comes before both are freed.
    const bool kept =
        ::GetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        owner != nullptr && ::EqualSid(owner, system);
    ::LocalFree(descriptor);
    ::LocalFree(system);
    if (!kept) {
        return QStringLiteral(
            "this file system does not keep the owner set on a folder (Wine "
            "takes it from Unix)");
    }
    return {};
}

QString GiveDistinctAccess(const QString& path) {
    return SetAccessListKept(path, L"D:P(A;;FA;;;" + CurrentUserSidText() + L")(A;;FR;;;WD)",
                             L"(A;;FR;;;WD)");
}

bool HasDistinctAccess(const QString& path) {
    return AccessListText(path).find(L"(A;;FR;;;WD)") != std::wstring::npos;
}

QString MakeNode(const QString& kind, const QString& path) {
    if (kind == QLatin1String("file")) {
        WriteAll(path, "x");
        return {};
    }
    if (kind == QLatin1String("link")) {
        // The target comes first, since MakeSymbolicLink looks at it to choose the kind of link.
        // It stays on disk beside the link.
        WriteAll(path + QStringLiteral(".target"), "x");
        return MakeSymbolicLink(path + QStringLiteral(".target"), path);
    }
    if (kind == QLatin1String("folder")) {
        return QDir().mkdir(path) ? QString() : QStringLiteral("cannot make the folder");
    }
    if (kind == QLatin1String("pipe") || kind == QLatin1String("device")) {
        return QStringLiteral(
            "Windows keeps named pipes and devices outside the file system's "
            "folders (the null device is tested by its name NUL)");
    }
    return {};
}

// A text to compare before and after an operation: attributes, size and last write time of the
// node itself, without following a link. Size and time are the low 32 bits. A one-byte file with
// just the archive attribute starts with "32:1:".
QString NodeState(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &data)) {
        return QStringLiteral("nothing");
    }
    return QStringLiteral("%1:%2:%3")
        .arg(data.dwFileAttributes)
        .arg(data.nFileSizeLow)
        .arg(data.ftLastWriteTime.dwLowDateTime);
}

QString MakeUnreadable(const QString& /*path*/) {
    return QStringLiteral(
        "Windows' permission attributes cannot make a file unreadable to its "
        "owner");
}

QString NullDevicePath() {
    return QStringLiteral("NUL");
}

// Sets no limit and keeps the reason in m_whyNot, so the destructor has nothing to restore.
FileSizeLimit::FileSizeLimit(long long)
    : m_whyNot(QStringLiteral("Windows has no limit of a process's file size")) {}

FileSizeLimit::~FileSizeLimit() = default;
