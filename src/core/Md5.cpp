/*
 * Computes an MD5 digest in a single call and writes it as lowercase hexadecimal text.
 * MD5HexDigest makes a context on its own stack and feeds the message to Update, which runs
 * Transform whenever 64 bytes have gathered. Finish then pads the message through Update as well
 * and reads the digest out of the state words. MD5String wraps this for a QByteArray. A context
 * serves one message: after Finish its state already includes the padding.
 */
#include "Md5.h"

#include <array>
#include <cstdint>

namespace {

// The running state of one digest: the four words A, B, C, D, the number of message bits so far
// (modulo 2^64) and the bytes of the current incomplete 64-byte block.
struct Md5Context {
    std::array<std::uint32_t, 4> state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::uint64_t bitCount = 0;
    std::array<unsigned char, 64> block{};
};

// One additive constant per step, indexed by the step number across all four rounds, so the order
// of the entries matters.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the amounts in
// kShift run from 4 to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The four rounds of 16 steps on one 64-byte block.
void Transform(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
    std::uint32_t word[16];
    for (int i = 0; i < 16; ++i) {
        // Words are put together low byte first whatever the host's byte order: bytes 01 02 03 04
        // give 0x04030201.
        word[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
                  std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        std::uint32_t f;
        int index;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                index = step;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // Rounds after the first take the words in another order: step 16 reads word 1,
                // step 17 word 6.
                index = (5 * step + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                index = (3 * step + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                index = (7 * step) % 16;
                break;
        }
        const std::uint32_t rotated =
            RotateLeft(a + f + kSine[step] + word[index], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // Adding to the old state, rather than replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Update(Md5Context& context, const unsigned char* data, std::size_t length) {
    // The fill level follows from the bit count, so it has to be read before the count grows.
    std::size_t filled = (context.bitCount / 8) % 64;
    context.bitCount += static_cast<std::uint64_t>(length) * 8;
    for (std::size_t i = 0; i < length; ++i) {
        context.block[filled++] = data[i];
        if (filled == 64) {
            Transform(context.state, context.block.data());
            filled = 0;
        }
    }
}

std::array<unsigned char, 16> Finish(Md5Context& context) {
    // The length is saved first, because the padding below also goes through Update and raises
    // bitCount.
    unsigned char count[8];
    for (int i = 0; i < 8; ++i) {
        count[i] = static_cast<unsigned char>(context.bitCount >> (8 * i));
    }
    const std::size_t filled = (context.bitCount / 8) % 64;
    unsigned char padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes filled it adds
    // 53; with 60 filled it adds 60 and spills into a further block. The largest case, 56 filled,
    // uses all 64 padding bytes.
    Update(context, padding, filled < 56 ? 56 - filled : 120 - filled);
    Update(context, count, 8);
    std::array<unsigned char, 16> digest;
    for (int i = 0; i < 16; ++i) {
        digest[i] = static_cast<unsigned char>(context.state[i / 4] >> (8 * (i % 4)));
    }
    return digest;
}

}  // namespace

void MD5HexDigest(const unsigned char* data, std::size_t length, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    Md5Context context;
    Update(context, data, length);
    const std::array<unsigned char, 16> digest = Finish(context);
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[32] = '\0';
}

QByteArray MD5String(const QByteArray& bytes) {
    char text[33];
    MD5HexDigest(reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<std::size_t>(bytes.size()), text);
    return QByteArray(text, 32);
}
