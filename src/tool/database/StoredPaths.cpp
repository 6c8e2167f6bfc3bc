/*
 * Turns a file's path into the text the tables compare and back again, and tests whether one
 * stored path lies inside another. Storing resolves the path, settles letter case and separators
 * for the platform, and escapes the bytes that are not UTF-8 last. Reading back undoes the escapes
 * alone, so it yields the resolved path and not the one the user typed.
 */
#include "StoredPaths.h"

#include <QDir>

#include "FileTree.h"

namespace {

// FileNames.h carries a byte of a name that is not UTF-8 as this lone surrogate plus the byte.
constexpr char16_t kCarriedByteBase = 0xDC00;

#ifdef Q_OS_WIN
constexpr QChar kSeparator = u'\\';
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr QChar kSeparator = u'/';
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

#ifndef Q_OS_WIN
// Takes lower-case digits only, as Encoded writes them; anything else gives -1.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    return -1;
}
#endif

// The carried byte 0xE9 arrives as U+DCE9 and becomes "\xe9". Doubling a POSIX backslash keeps a
// name that really contains the four characters "\xe9" distinct from it.
QString Encoded(const QString& path) {
    QString text;
    text.reserve(path.size());
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u >= kCarriedByteBase + 0x80 && u <= kCarriedByteBase + 0xFF) {
            text += QStringLiteral("\\x%1").arg(unsigned(u - kCarriedByteBase), 2, 16,
                                                QLatin1Char('0'));
#ifndef Q_OS_WIN
        } else if (c == u'\\') {
            text += QLatin1String("\\\\");
#endif
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

QString StoredFilePath(const QString& path) {
    QString real = ResolvedPath(path);
    if (real.isEmpty()) {
        real = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
#ifdef Q_OS_WIN
    // Windows names one file in any letter case.
    real = real.toLower();
#endif
    return Encoded(QDir::toNativeSeparators(real));
}

QString PathOfStoredFile(const QString& stored) {
    QString path;
    path.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
#ifndef Q_OS_WIN
        // Tested before the \x escape: the stored "\\xe9" must give back a backslash followed by
        // plain "xe9", not a carried byte.
        if (c == u'\\' && i + 1 < stored.size() && stored[i + 1] == u'\\') {
            path += c;
            ++i;
            continue;
        }
        if (c == u'\\' && i + 3 < stored.size() && stored[i + 1] == u'x') {
            const int high = HexDigit(stored[i + 2]);
            const int low = HexDigit(stored[i + 3]);
            if (high >= 0 && low >= 0) {
                // For "\xe9" this is 14 * 16 + 9 = 233, giving U+DCE9 again.
                path += QChar(char16_t(kCarriedByteBase + high * 16 + low));
                i += 3;
                continue;
            }
        }
#endif
        path += c;
    }
    return path;
}

bool StoredFileIsWithin(const QString& stored, const QString& folder) {
    if (stored.compare(folder, kNameCase) == 0) {
        return true;
    }
    if (folder.endsWith(kSeparator)) {  // the root of a drive or of the system
        return stored.startsWith(folder, kNameCase);
    }
    // The separator test keeps a sibling out: for the folder "/a/b", "/a/b/c" has a separator at
    // index 4, while "/a/bc" has a "c" there.
    return stored.size() > folder.size() && stored[folder.size()] == kSeparator &&
           stored.startsWith(folder, kNameCase);
}
