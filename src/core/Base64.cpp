/*
 * Converts between bytes and Base64 text. Both decoding functions go through DecodeGroups, which
 * takes four values at a time from the kBase64Values table and reports separately how many bytes
 * it wrote and whether the input ended inside a group. The table is built from kAlphabet, the
 * string the encoder writes from, so the two directions cannot drift apart. The QByteArray
 * wrappers size their buffers with the two length functions, which must stay in step with the
 * loops.
 */
#include "Base64.h"

#include <array>
#include <climits>
#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reads characters from *position on until one is not skipped; kBase64SkipValue at the end.
int NextSignificantValue(const char* text, int length, int* position) {
    // The position also moves past the returned character, so successive calls walk the text; at
    // its end each further call gives kBase64SkipValue.
    while (*position < length) {
        const int value = kBase64Values[static_cast<unsigned char>(text[(*position)++])];
        if (value != kBase64SkipValue) {
            return value;
        }
    }
    return kBase64SkipValue;
}

// The decoder proper: *written receives the byte count also when the input ends inside a group.
bool DecodeGroups(const char* text, unsigned char* out, int length, int* written) {
    int position = 0;
    *written = 0;
    while (length - position > 3) {
        // Four alphabet characters in a row, as nearly every group of a picture's text is: the
        // same result as the general path below, without its per-character steps.
        const unsigned char* group = reinterpret_cast<const unsigned char*>(text) + position;
        const unsigned a = kBase64Values[group[0]], b = kBase64Values[group[1]],
                       c = kBase64Values[group[2]], d = kBase64Values[group[3]];
        // Pad (80) and skip (100) both have the bit of 64 set and alphabet values do not, so one
        // comparison of the OR tests all four.
        if ((a | b | c | d) < 64) {
            out[(*written)++] = static_cast<unsigned char>(((a << 2) | (b >> 4)) & 255);
            out[(*written)++] = static_cast<unsigned char>(((b << 4) | (c >> 2)) & 255);
            out[(*written)++] = static_cast<unsigned char>(((c << 6) | d) & 255);
            position += 4;
            continue;
        }
        int slot[4];
        for (int& value : slot) {
            value = NextSignificantValue(text, length, &position);
        }
        const int w = slot[0], x = slot[1], y = slot[2], z = slot[3];
        // Once the text runs out, every later slot is a skip value too, so testing the last one is
        // enough.
        if (z == kBase64SkipValue) {
            return false;
        }
        // "QQ==" gives 16, 16, pad, pad: one byte, (16 << 2) | (16 >> 4) = 65. A pad in either of
        // the first two places yields no bytes.
        if (w != kBase64PadValue && x != kBase64PadValue) {
            out[(*written)++] = static_cast<unsigned char>(((w << 2) | (x >> 4)) & 255);
            if (y != kBase64PadValue) {
                out[(*written)++] = static_cast<unsigned char>(((x << 4) | (y >> 2)) & 255);
                if (z != kBase64PadValue) {
                    out[(*written)++] = static_cast<unsigned char>(((y << 6) | z) & 255);
                }
            }
        }
        if (z == kBase64PadValue) {
            return true;
        }
    }
    // One to three characters left over, such as a closing line feed, are not decoded and do not
    // count as a failure.
    return true;
}

}  // namespace

// One look-up per character when a picture's text is decoded.
constinit const std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> values{};
    values.fill(kBase64SkipValue);
    for (int i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
    values['='] = kBase64PadValue;
    return values;
}();

char Base64Char(int value) {
    if (value < 0) {
        return kAlphabet[0];
    }
    return value >= 63 ? '/' : kAlphabet[value];
}

int Base64Encode(const unsigned char* data, char* out, int count, int groupsPerLine) {
    int written = 0;
    int groups = 0;
    for (int position = 0; position < count;) {
        const unsigned a = data[position++];
        out[written++] = kAlphabet[a >> 2];
        // One byte left: 65 gives 'Q' for 65 >> 2 = 16 and 'Q' again for (65 & 3) << 4 = 16, then
        // two pads.
        if (position == count) {
            out[written++] = kAlphabet[(a & 3) << 4];
            out[written++] = '=';
            out[written++] = '=';
            break;
        }
        const unsigned b = data[position++];
        out[written++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
        if (position == count) {
            out[written++] = kAlphabet[(b & 15) << 2];
            out[written++] = '=';
            break;
        }
        const unsigned c = data[position++];
        out[written++] = kAlphabet[((b & 15) << 2) | (c >> 6)];
        out[written++] = kAlphabet[c & 63];
        // The last complete group can bring a line feed too: 57 bytes at 19 groups a line make 77
        // characters. A limit of zero or less never equals the count.
        if (++groups == groupsPerLine) {
            out[written++] = '\n';
            groups = 0;
        }
    }
    return written;
}

int Base64Decode(const char* text, unsigned char* out, int length) {
    int written = 0;
    return DecodeGroups(text, out, length, &written) ? written : -1;
}

int Base64EncodedLength(int count, int groupsPerLine) {
    if (count <= 0) {
        return 0;
    }
    // Wide arithmetic, since count + 2 and four times the groups can pass INT_MAX.
    const long long groups = (static_cast<long long>(count) + 2) / 3;
    long long total = 4 * groups;
    if (groupsPerLine > 0) {
        total += (count / 3) / groupsPerLine;
    }
    return total > INT_MAX ? -1 : static_cast<int>(total);
}

int Base64DecodedCapacity(int length) {
    // Each decoded group uses up at least four characters and writes at most three bytes.
    return length <= 0 ? 0 : 3 * (length / 4);
}

QByteArray Base64EncodeToBytes(const QByteArray& data, int groupsPerLine) {
    if (data.size() > INT_MAX) {
        throw std::length_error("Base64EncodeToBytes: input too long");
    }
    const int count = static_cast<int>(data.size());
    const int capacity = Base64EncodedLength(count, groupsPerLine);
    if (capacity < 0) {
        throw std::length_error("Base64EncodeToBytes: input too long");
    }
    QByteArray text(capacity, Qt::Uninitialized);
    const int written = Base64Encode(reinterpret_cast<const unsigned char*>(data.constData()),
                                     text.data(), count, groupsPerLine);
    text.truncate(written);
    return text;
}

QByteArray Base64DecodeToBytes(const QByteArray& text, bool* complete) {
    if (text.size() > INT_MAX) {
        throw std::length_error("Base64DecodeToBytes: input too long");
    }
    const int length = static_cast<int>(text.size());
    QByteArray bytes(Base64DecodedCapacity(length), Qt::Uninitialized);
    int written = 0;
    const bool whole = DecodeGroups(
        text.constData(), reinterpret_cast<unsigned char*>(bytes.data()), length, &written);
    if (complete != nullptr) {
        *complete = whole;
    }
    // The capacity is an upper bound: pads and skipped characters leave an uninitialized tail to
    // cut off.
    bytes.truncate(written);
    return bytes;
}
