#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

// Participant identifiers: nine digits, a seven-digit body and two check digits taken from the
// MD5 digest of the body, stored as "XXX-XXX-XXX".

inline constexpr int kParticipantIdBodyLength = 7;
inline constexpr int kParticipantIdLength = 9;

// The typed entry as the check reads it: trimmed of characters up to code 32 at both ends, every
// "-" and every space removed, in Windows-1251.
QByteArray NormalizeParticipantId(const QString& typed);

// Whether the dialog's button is enabled for the typed entry: not empty, and nine digits after
// normalisation that form a number strictly between 100000000 and 999999999.
bool ParticipantIdEnablesAdd(const QString& typed);

// Whether a typed character reaches the entry: digits, backspace, space, "-" and ".".
bool ParticipantIdKeyPasses(QChar typed);

// The two check digits "00" to "99" of a body: the first byte of the body's MD5 digest scaled
// from 0..255 to 0..99, rounded to the nearest.
QByteArray ParticipantIdCheckDigits(const QByteArray& body);

// The stored form "XXX-XXX-XXX" of normalised text whose check digits hold; nothing when they do
// not or when the text is not nine digits.
std::optional<QByteArray> CheckParticipantId(const QByteArray& normalized);
