#pragma once
// What the Windows halves of SafeFiles.h and WorkingFolder.h share: native paths, the reasons of
// Win32 errors, and handles that close themselves.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QString>
#include <memory>
#include <string>

// Win32 wants backslashes, and a path of MAX_PATH or more needs the "\\?\" form.
std::wstring NativePath(const QString& path);

// The Russian reason for a Win32 error code, in the words the other systems use.
QString ErrorReason(DWORD error);
QString LastErrorReason();

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Nothing for INVALID_HANDLE_VALUE.
Handle Wrap(HANDLE handle);

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// Opens a path itself, not what a link or junction there points at.
Handle OpenWithoutFollowing(const std::wstring& path, DWORD access);
