#pragma once

#include <QByteArray>

// Whether the bytes are text in another encoding than UTF-8, which libxml2 would read by its
// declaration or byte-order mark: UTF-16 or UTF-32 (told by the mark or by the zero bytes of the
// first "<"), EBCDIC (its "<?xm"), or an encoding other than UTF-8 declared.
bool InOtherEncodingThanUtf8(const QByteArray& bytes);
