/*
 * Finds the orientation in the payload of a JPEG APP1 marker. A payload without the EXIF signature
 * gives 0, which lets the caller's search go on to the next marker; an EXIF block gives 1 to 8,
 * with 1 standing in for a missing or malformed value. TiffReader holds the byte order that every
 * later number depends on, so ReadByteOrder comes first.
 */
#include "PictureExif.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Reads the TIFF structure of an EXIF block with every offset checked against its end.
class TiffReader {
public:
    TiffReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ReadByteOrder() {
        if (m_size < 8) {
            return false;
        }
        if (m_data[0] == 'I' && m_data[1] == 'I') {
            m_bigEndian = false;
        } else if (m_data[0] == 'M' && m_data[1] == 'M') {
            m_bigEndian = true;
        } else {
            return false;
        }
        return Fits(2, 2) && U16(2) == 42;
    }
    // Subtracting instead of adding keeps huge offsets from wrapping: with size 20, offset 14 and
    // length 12, 12 exceeds the 6 bytes left.
    bool Fits(std::size_t offset, std::size_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    // Does no bounds check; callers call Fits first.
    std::uint16_t U16(std::size_t at) const {
        return m_bigEndian ? std::uint16_t(m_data[at] << 8 | m_data[at + 1])
                           : std::uint16_t(m_data[at + 1] << 8 | m_data[at]);
    }
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t high = U16(m_bigEndian ? at : at + 2);
        const std::uint32_t low = U16(m_bigEndian ? at + 2 : at);
        return high << 16 | low;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    bool m_bigEndian = false;
};

}  // namespace

int ExifOrientation(const unsigned char* payload, std::size_t size) {
    if (payload == nullptr || size < sizeof kExifSignature ||
        std::memcmp(payload, kExifSignature, sizeof kExifSignature) != 0) {
        return 0;
    }
    TiffReader tiff(payload + sizeof kExifSignature, size - sizeof kExifSignature);
    if (!tiff.ReadByteOrder()) {
        return 1;
    }
    // Offsets count from the byte-order mark, just after the signature.
    const std::size_t directory = tiff.U32(4);
    if (!tiff.Fits(directory, 2)) {
        return 1;
    }
    const int entries = tiff.U16(directory);
    for (int i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow a two-byte count: with the directory at 8, entry 2 starts at
        // 34.
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        if (!tiff.Fits(entry, 12)) {
            return 1;
        }
        if (tiff.U16(entry) == kOrientationTag) {
            // A short fills the first two bytes of the four-byte value field in either byte order.
            const int value = tiff.U16(entry + 8);
            const bool valid = tiff.U16(entry + 2) == kShortType && tiff.U32(entry + 4) == 1 &&
                               value >= 1 && value <= 8;
            return valid ? value : 1;
        }
    }
    return 1;
}
