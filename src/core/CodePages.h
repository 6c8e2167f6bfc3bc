#pragma once

#include <QByteArray>
#include <QString>

// Conversions between Unicode and the two 8-bit code pages that held text passes through:
// Windows-1251 (the ANSI code page of the Russian systems) and CP866 (their OEM code page). Text is
// composed (NFC) first, so a letter typed as base plus combining mark converts like the precomposed
// letter.

// Windows-1251 bytes of text: "?" for each character the code page lacks (a surrogate pair or a
// stray surrogate is one character), never the converter's substitute 0x1A.
QByteArray ToWindows1251(const QString& text);

// Unicode of Windows-1251 bytes; the one unassigned byte, 0x98, becomes U+FFFD.
QString FromWindows1251(const QByteArray& bytes);

// Unicode of CP866 bytes (the code page in which Windows' own zip stores Cyrillic file names).
QString FromCp866(const QByteArray& bytes);

// Text as it comes back from Windows-1251: exactly what ToWindows1251 keeps of it, so an edit
// showing this shows what is held.
QString ThroughWindows1251(const QString& text);

// Text as it comes back from CP866: a character that CP866 lacks becomes "?", the rest is kept.
QString ThroughOemCodePage(const QString& text);

// Windows-1251 bytes of text, where a character the code page lacks is replaced by a close
// counterpart when there is one: a letter with diacritics by the plain letter, a compatibility form
// by its plain form (fullwidth letters, ligatures, odd spaces), a typographic quote, prime or dash
// that the code page lacks by the ASCII one; "?" otherwise. Characters the code page has stay.
QByteArray ToWindows1251BestFit(const QString& text);
