#pragma once

#include <QByteArray>
#include <array>

// Base64 with the alphabet and pad of RFC 4648 section 4. The encoder can break lines after a
// number of complete groups; the decoder skips every character outside the alphabet and stops at
// the first group that ends in the pad. The four routines work on the caller's buffers only: they
// allocate nothing, keep no state and never write a terminating zero.

inline constexpr int kBase64PadValue = 80;
// The passport's picture text: 19 groups, 76 characters, a line.
inline constexpr int kPictureBase64GroupsPerLine = 19;
inline constexpr int kBase64SkipValue = 100;

// The alphabet character of a 6-bit value; 63 or more gives '/', a negative value 'A'.
char Base64Char(int value);

// The value of every byte, as Base64Value gives it.
extern const std::array<unsigned char, 256> kBase64Values;

// 0..63 for an alphabet character, kBase64PadValue for '=', kBase64SkipValue for anything else.
// Inline, since a picture's text is read one character at a time.
inline int Base64Value(char c) {
    return kBase64Values[static_cast<unsigned char>(c)];
}

// Encodes count bytes into out, with a line feed after every groupsPerLine complete three-byte
// groups (none when groupsPerLine <= 0). out must hold Base64EncodedLength(count, groupsPerLine)
// characters. Returns the number of characters written.
int Base64Encode(const unsigned char* data, char* out, int count, int groupsPerLine);

// Decodes length characters into out, which must hold Base64DecodedCapacity(length) bytes.
// Returns the number of bytes written, or -1 when the input ends inside a group that began with
// at least four characters left (the bytes of the groups before it stay in out).
int Base64Decode(const char* text, unsigned char* out, int length);

// 4 * ceil(count / 3) plus one line feed per groupsPerLine complete groups; -1 when that does not
// fit in an int.
int Base64EncodedLength(int count, int groupsPerLine);

// 3 * floor(length / 4): the most that Base64Decode can write.
int Base64DecodedCapacity(int length);

// Base64Encode into a fresh array. Throws std::length_error when the text would not fit in an int.
QByteArray Base64EncodeToBytes(const QByteArray& data, int groupsPerLine);

// Base64Decode into a fresh array. In the -1 case the bytes of the complete groups are returned and
// *complete is set to false; otherwise *complete is true. Throws std::length_error for text longer
// than an int can count.
QByteArray Base64DecodeToBytes(const QByteArray& text, bool* complete = nullptr);
