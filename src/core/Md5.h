#pragma once

#include <QByteArray>
#include <cstddef>

// The MD5 message digest of RFC 1321, as lowercase hexadecimal text. It serves the check digits of
// participant identifiers, not security.

// Writes the 32 hexadecimal characters of the digest of data and a terminating zero into out,
// which must hold at least 33 characters. Each call has its own working context.
void MD5HexDigest(const unsigned char* data, std::size_t length, char* out);

// The 32-character digest text of the bytes.
QByteArray MD5String(const QByteArray& bytes);
