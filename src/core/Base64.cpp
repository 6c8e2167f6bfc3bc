#include "Base64.h"

#include <climits>
#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reads characters from *position on until one is not skipped; kBase64SkipValue at the end.
int NextSignificantValue(const char* text, int length, int* position) {
    while (*position < length) {
        const int value = Base64Value(text[(*position)++]);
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
        int slot[4];
        for (int& value : slot) {
            value = NextSignificantValue(text, length, &position);
        }
        const int w = slot[0], x = slot[1], y = slot[2], z = slot[3];
        if (z == kBase64SkipValue) {
            return false;
        }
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
    return true;
}

}  // namespace

char Base64Char(int value) {
    if (value < 0) {
        return kAlphabet[0];
    }
    return value >= 63 ? '/' : kAlphabet[value];
}

int Base64Value(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
        return byte - 'A';
    }
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a' + 26;
    }
    if (byte >= '0' && byte <= '9') {
        return byte - '0' + 52;
    }
    if (byte == '+') {
        return 62;
    }
    if (byte == '/') {
        return 63;
    }
    return byte == '=' ? kBase64PadValue : kBase64SkipValue;
}

int Base64Encode(const unsigned char* data, char* out, int count, int groupsPerLine) {
    int written = 0;
    int groups = 0;
    for (int position = 0; position < count;) {
        const unsigned a = data[position++];
        out[written++] = Base64Char(static_cast<int>(a >> 2));
        if (position == count) {
            out[written++] = Base64Char(static_cast<int>((a & 3) << 4));
            out[written++] = '=';
            out[written++] = '=';
            break;
        }
        const unsigned b = data[position++];
        out[written++] = Base64Char(static_cast<int>(((a & 3) << 4) | (b >> 4)));
        if (position == count) {
            out[written++] = Base64Char(static_cast<int>((b & 15) << 2));
            out[written++] = '=';
            break;
        }
        const unsigned c = data[position++];
        out[written++] = Base64Char(static_cast<int>(((b & 15) << 2) | (c >> 6)));
        out[written++] = Base64Char(static_cast<int>(c & 63));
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
    const long long groups = (static_cast<long long>(count) + 2) / 3;
    long long total = 4 * groups;
    if (groupsPerLine > 0) {
        total += (count / 3) / groupsPerLine;
    }
    return total > INT_MAX ? -1 : static_cast<int>(total);
}

int Base64DecodedCapacity(int length) {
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
    bytes.truncate(written);
    return bytes;
}
