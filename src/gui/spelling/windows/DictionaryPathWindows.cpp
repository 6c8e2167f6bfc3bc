#include <windows.h>

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <vector>

#include "DictionaryPath.h"

namespace {

// The path in the system's ANSI code page, when every character of it has a place there.
QByteArray InAnsiCodePage(const QString& path) {
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray ansi = encoder.encode(path);
    QStringDecoder decoder(QStringConverter::System);
    const QString back = decoder.decode(ansi);
    return !encoder.hasError() && back == path ? ansi : QByteArray();
}

// The file's short (8.3) name, which is ASCII where the volume keeps short names.
QString ShortName(const QString& path) {
    const std::wstring wide = path.toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size);
    const DWORD written = GetShortPathNameW(wide.c_str(), buffer.data(), size);
    return written == 0 || written >= size ? QString()
                                           : QString::fromWCharArray(buffer.data(), written);
}

}  // namespace

// Hunspell built with MinGW opens its files through the narrow ANSI call only (its wide opening of
// "\\?\" paths is compiled for MSVC alone), so a folder under a Cyrillic user name is reached
// through the ANSI code page where it can be, or else through the short name.
QByteArray HunspellFileName(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    QByteArray name = InAnsiCodePage(native);
    if (name.isEmpty()) {
        name = InAnsiCodePage(ShortName(native));
    }
    return name;
}
