/*
 * Normalises typed participant identifiers, tests them and builds their stored form.
 * ParticipantIdEnablesAdd normalises the entry itself and judges only digits and range, while
 * CheckParticipantId expects normalised text and also recomputes the check digits from the body.
 */
#include "ParticipantId.h"

#include <algorithm>

#include "CodePages.h"
#include "Md5.h"
#include "TrimmedBlanks.h"

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

// Expects a lowercase digit, as MD5String gives; an uppercase one would yield a wrong value.
int HexDigitValue(char c) {
    return IsAsciiDigit(c) ? c - '0' : c - 'a' + 10;
}

}  // namespace

QByteArray NormalizeParticipantId(const QString& typed) {
    QString text = TrimmedBlanks(typed);
    text.remove(QLatin1Char('-'));
    text.remove(QLatin1Char(' '));
    return ToWindows1251(text);
}

bool ParticipantIdEnablesAdd(const QString& typed) {
    if (typed.isEmpty()) {
        return false;
    }
    // Nine characters with a point or any other non-digit among them hold at most eight digits
    // before the point, which is below the lower bound, so only nine digits can pass.
    const QByteArray normalized = NormalizeParticipantId(typed);
    if (normalized.size() != kParticipantIdLength || !AllDigits(normalized)) {
        return false;
    }
    // Nine digits fit even a 32-bit long.
    const long value = normalized.toLong();
    return value > 100000000 && value < 999999999;
}

bool ParticipantIdKeyPasses(QChar typed) {
    const char16_t c = typed.unicode();
    return (c >= u'0' && c <= u'9') || c == 8 || c == u' ' || c == u'-' || c == u'.';
}

QByteArray ParticipantIdCheckDigits(const QByteArray& body) {
    const QByteArray digest = MD5String(body);
    const int first = HexDigitValue(digest.at(0)) * 16 + HexDigitValue(digest.at(1));
    // Adding half the divisor rounds: for 128, (25344 + 255) / 510 gives 50, and 255 gives 99.
    const int scaled = (198 * first + 255) / 510;  // first * 99 / 255, rounded to the nearest
    return QByteArray::number(scaled).rightJustified(2, '0');
}

std::optional<QByteArray> CheckParticipantId(const QByteArray& normalized) {
    if (normalized.size() != kParticipantIdLength || !AllDigits(normalized)) {
        return std::nullopt;
    }
    const QByteArray body = normalized.left(kParticipantIdBodyLength);
    if (ParticipantIdCheckDigits(body) != normalized.mid(kParticipantIdBodyLength)) {
        return std::nullopt;
    }
    QByteArray stored = normalized;
    // The second position counts the hyphen just inserted: 123456789 becomes 123-456789, then
    // 123-456-789.
    stored.insert(3, '-');
    stored.insert(7, '-');
    return stored;
}
