#pragma once

#include <QString>

// The text without the characters of code 32 or less (blanks and control characters) at its ends:
// the trimming of the passport's values, the save check and identifier entry.
QString TrimmedBlanks(const QString& text);
