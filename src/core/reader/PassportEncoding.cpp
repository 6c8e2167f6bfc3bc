/*
 * Judges the encoding from the first bytes alone, without parsing: a UTF-8 mark is skipped, then
 * come the signs of UTF-16, UTF-32 and EBCDIC, then the name in the XML declaration. A missing or
 * malformed declaration answers false.
 */
#include "PassportEncoding.h"

#include <QByteArrayView>
#include <algorithm>

bool InOtherEncodingThanUtf8(const QByteArray& bytes) {
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    // In UTF-16 the first "<" is 3C 00 or 00 3C, so a zero byte gives it away; the size is checked
    // first to keep both indexes in range.
    if (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0' || text.startsWith("\xFE\xFF") ||
                             text.startsWith("\xFF\xFE"))) {
        return true;
    }
    if (text.startsWith("\x4C\x6F\xA7\x94")) {
        return true;
    }
    if (!text.startsWith("<?xml")) {
        return false;
    }
    // The declaration is short; a longer one is left to libxml2 to refuse.
    const qsizetype declarationEnd =
        text.first(std::min<qsizetype>(256, text.size())).indexOf("?>");
    if (declarationEnd < 0) {
        return false;
    }
    const QByteArrayView declaration = text.first(declarationEnd);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) {
        return false;
    }
    // Steps over the 8 letters of "encoding".
    at += 8;
    const auto skipBlanks = [&] {
        while (at < declaration.size() && QByteArrayView(" \t\r\n").contains(declaration[at])) {
            ++at;
        }
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=') {
        return false;
    }
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return false;
    }
    const char quote = declaration[at++];
    const qsizetype end = declaration.indexOf(quote, at);
    if (end < 0) {
        return false;
    }
    // Upper case lets "utf-8" pass too.
    const QByteArray name = declaration.sliced(at, end - at).toByteArray().toUpper();
    return name != "UTF-8" && name != "UTF8";
}
