#include <QSettings>
#include <cstring>
#include <cwchar>

#include "NoSettings.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Qt writes its settings to the registry through QSettings' native format, which its file dialog
// chooses itself; no path or format setting of Qt's moves them. So the two calls with which Qt's
// core library creates or opens registry keys are pointed, in that library's import table, at
// versions that refuse Qt's own key (HKCU or HKLM\Software\QtProject) and pass every other key on.
// A refused key makes QSettings read nothing and write nothing, without an error of its own.

namespace {

decltype(&::RegCreateKeyExW) g_createKey = &::RegCreateKeyExW;
decltype(&::RegOpenKeyExW) g_openKey = &::RegOpenKeyExW;

bool IsQtSettingsKey(HKEY parent, LPCWSTR subKey) {
    if ((parent != HKEY_CURRENT_USER && parent != HKEY_LOCAL_MACHINE) || subKey == nullptr) {
        return false;
    }
    static constexpr wchar_t kQtKey[] = L"Software\\QtProject";
    const std::size_t length = std::wcslen(kQtKey);
    return _wcsnicmp(subKey, kQtKey, length) == 0 &&
           (subKey[length] == L'\0' || subKey[length] == L'\\');
}

LSTATUS WINAPI CreateKeyExceptQtSettings(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                         DWORD options, REGSAM access,
                                         const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                         LPDWORD disposition) {
    if (IsQtSettingsKey(key, subKey)) {
        if (result != nullptr) {
            *result = nullptr;
        }
        return ERROR_ACCESS_DENIED;
    }
    return g_createKey(key, subKey, reserved, keyClass, options, access, security, result,
                       disposition);
}

LSTATUS WINAPI OpenKeyExceptQtSettings(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                       PHKEY result) {
    if (IsQtSettingsKey(key, subKey)) {
        if (result != nullptr) {
            *result = nullptr;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    return g_openKey(key, subKey, options, access, result);
}

// Points the module's import of the named function at replacement; false when it imports none.
bool ReplaceImport(HMODULE module, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return false;
    }
    bool replaced = false;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        const DWORD namesAt =
            library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            DWORD protection = 0;
            if (VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                               &protection)) {
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection,
                               &protection);
                replaced = true;
            }
        }
    }
    return replaced;
}

}  // namespace

void RefuseQtSettingsInRegistry() {
    static const bool refused = [] {
        // The module that holds QSettings: Qt's core library, or the program when Qt is linked in.
        HMODULE qtCore = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&QSettings::staticMetaObject), &qtCore)) {
            return false;
        }
        const bool create = ReplaceImport(qtCore, "RegCreateKeyExW",
                                          reinterpret_cast<void*>(&CreateKeyExceptQtSettings));
        const bool open = ReplaceImport(qtCore, "RegOpenKeyExW",
                                        reinterpret_cast<void*>(&OpenKeyExceptQtSettings));
        return create && open;
    }();
    Q_UNUSED(refused);
}
