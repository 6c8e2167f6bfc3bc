#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

// File names as the system holds them. On POSIX systems a name is bytes and need not be UTF-8:
// Cyrillic names unpacked from a zip made by Windows are CP866, those copied from a FAT stick
// Windows-1251. Such a name travels in a QString without loss: each byte that is not part of valid
// UTF-8 is carried as the lone surrogate U+DC80 + byte, which the UTF-8 of no name can give.

// The name of bytes, each byte outside valid UTF-8 carried as its surrogate.
QString FileNameFromNative(const QByteArray& bytes);

// The bytes of a name made by FileNameFromNative (for any other name, its UTF-8).
QByteArray NativeFileName(const QString& name);

// The name as std::filesystem takes it, the same file as NativeFileName names.
std::filesystem::path FileSystemPath(const QString& name);

// The name as reports show it: with the system's separators, and each part of it that is not
// UTF-8 decoded in the Cyrillic code page that reads it as letters, digits, blanks and
// punctuation, the code page named at the end, so that the file can be found: "Работа.ewz.xml
// (имя в кодировке CP866)". A byte that no code page reads so is shown as \xHH.
QString ShownFileName(const QString& name);

// Text with its control characters written out (\n, \t, \x1B), so that a line of a text report
// stays one line whatever a file name holds.
QString WithControlsEscaped(const QString& text);
