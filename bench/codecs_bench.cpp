// Times the Base64 codec at the picture's largest size and the identifier check: the median of
// repeated runs, so that the fixed buffers of the callers can be judged against the cost.
#include <QByteArray>
#include <cstdio>
#include <vector>

#include "Base64.h"
#include "BenchTiming.h"
#include "ParticipantId.h"

int main() {
    constexpr int kPictureBytes = 300000;  // the picture file buffer
    std::vector<unsigned char> picture(kPictureBytes);
    for (int i = 0; i < kPictureBytes; ++i) {
        picture[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    }
    std::vector<char> text(static_cast<std::size_t>(Base64EncodedLength(kPictureBytes, 19)));
    std::vector<unsigned char> back(
        static_cast<std::size_t>(Base64DecodedCapacity(int(text.size()))));
    int encoded = 0;
    int decoded = 0;

    const double encodeUs = MedianMicroseconds(
        201, [&] { encoded = Base64Encode(picture.data(), text.data(), kPictureBytes, 19); });
    const double decodeUs =
        MedianMicroseconds(201, [&] { decoded = Base64Decode(text.data(), back.data(), encoded); });
    std::printf("Base64Encode %d bytes -> %d chars: %.0f us (%.0f MB/s)\n", kPictureBytes, encoded,
                encodeUs, kPictureBytes / encodeUs);
    std::printf("Base64Decode %d chars -> %d bytes: %.0f us (%.0f MB/s)\n", encoded, decoded,
                decodeUs, encoded / decodeUs);

    int passed = 0;
    const double checkUs = MedianMicroseconds(101, [&] {
        for (int body = 1000000; body < 1010000; ++body) {
            const QByteArray digits = QByteArray::number(body);
            passed += CheckParticipantId(digits + ParticipantIdCheckDigits(digits)).has_value();
        }
    });
    std::printf("ParticipantIdCheckDigits + CheckParticipantId: %.2f us per identifier (%d)\n",
                checkUs / 10000, passed);
    return decoded == kPictureBytes ? 0 : 1;
}
