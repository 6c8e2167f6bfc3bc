// Decodes arbitrary text into a buffer of exactly the documented capacity (so that AddressSanitizer
// sees any write past it) and checks that encoding the input and decoding it gives it back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    const int length = static_cast<int>(size);
    const char* text = reinterpret_cast<const char*>(data);

    const int capacity = Base64DecodedCapacity(length);
    std::vector<unsigned char> out(static_cast<std::size_t>(capacity));
    const int written = Base64Decode(text, out.data(), length);
    if (written < -1 || written > capacity) {
        std::abort();
    }
    bool complete = false;
    const QByteArray bytes = Base64DecodeToBytes(QByteArray(text, length), &complete);
    if (complete != (written >= 0) || (complete && bytes.size() != written) ||
        QByteArrayView(bytes) != QByteArrayView(out.data(), bytes.size())) {
        std::abort();
    }

    const int groupsPerLine = size > 0 ? static_cast<int>(data[0] % 24) - 2 : 19;
    const int encodedLength = Base64EncodedLength(length, groupsPerLine);
    std::vector<char> encoded(static_cast<std::size_t>(encodedLength));
    if (Base64Encode(data, encoded.data(), length, groupsPerLine) != encodedLength) {
        std::abort();
    }
    std::vector<unsigned char> decoded(
        static_cast<std::size_t>(Base64DecodedCapacity(encodedLength)));
    const int back = Base64Decode(encoded.data(), decoded.data(), encodedLength);
    if (back != length || QByteArrayView(decoded.data(), back) != QByteArrayView(data, size)) {
        std::abort();
    }
    return 0;
}
