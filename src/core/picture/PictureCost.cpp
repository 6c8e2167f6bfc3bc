#include "PictureCost.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kChunk = 64 * 1024;
constexpr qint64 kCoefficientsCap = qint64(1) << 60;  // far above any limit; keeps sums finite

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;
constexpr int kTem = 0x01;

bool IsRestart(int marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

bool IsFrame(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Progressive Huffman, and sequential or progressive arithmetic coding.
bool IsMeasuredFrame(int marker) {
    return marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

class ByteReader {
public:
    explicit ByteReader(QIODevice& device) : m_device(device) {}

    // The next byte, or -1 at the end of the stream.
    int Next() {
        if (m_at == m_size && !Fill()) {
            return -1;
        }
        return m_buffer[std::size_t(m_at++)];
    }

    bool Skip(qint64 count) {
        while (count > 0) {
            if (m_at == m_size && !Fill()) {
                return false;
            }
            const qint64 step = std::min<qint64>(count, m_size - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }

    // The code of the next marker, skipping whatever is not one: entropy-coded data with its
    // stuffed zero bytes and restart markers, and fill bytes. -1 at the end of the stream.
    int NextMarker() {
        for (;;) {
            if (m_at == m_size && !Fill()) {
                return -1;
            }
            const void* found =
                std::memchr(m_buffer.data() + m_at, 0xFF, std::size_t(m_size - m_at));
            if (found == nullptr) {
                m_at = m_size;
                continue;
            }
            m_at = static_cast<const unsigned char*>(found) - m_buffer.data() + 1;
            int code = Next();
            while (code == 0xFF) {
                code = Next();
            }
            if (code != 0 && !IsRestart(code)) {
                return code;
            }
        }
    }

    // A big-endian 16-bit number, or -1 at the end of the stream.
    int Next16() {
        const int high = Next();
        const int low = Next();
        return high < 0 || low < 0 ? -1 : (high << 8) | low;
    }

private:
    bool Fill() {
        const qint64 count = m_device.read(reinterpret_cast<char*>(m_buffer.data()), kChunk);
        m_at = 0;
        m_size = std::max<qint64>(count, 0);
        return m_size > 0;
    }

    QIODevice& m_device;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(std::size_t(kChunk));
    qint64 m_at = 0;
    qint64 m_size = 0;
};

struct Component {
    int id = 0;
    qint64 coefficients = 0;  // of its blocks in whole MCUs, as an interleaved scan covers them
};

// The components of a frame header, or none when the header is not one libjpeg could accept.
std::vector<Component> ReadFrame(ByteReader& in, int length) {
    const int precision = in.Next();
    const int height = in.Next16();
    const int width = in.Next16();
    const int count = in.Next();
    if (precision < 0 || height < 0 || width < 0 || count < 1 || count > 4 ||
        length != 8 + 3 * count) {
        return {};
    }
    struct Sampled {
        int id, h, v;
    };
    std::vector<Sampled> sampled;
    int maxH = 1;
    int maxV = 1;
    for (int c = 0; c < count; ++c) {
        const int id = in.Next();
        const int factors = in.Next();
        if (in.Next() < 0 || factors < 0) {
            return {};
        }
        const int h = factors >> 4;
        const int v = factors & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4) {
            return {};
        }
        sampled.push_back({id, h, v});
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    const qint64 mcusAcross = (width + 8 * maxH - 1) / (8 * maxH);
    const qint64 mcusDown = (height + 8 * maxV - 1) / (8 * maxV);
    std::vector<Component> components;
    components.reserve(sampled.size());
    for (const Sampled& s : sampled) {
        components.push_back({s.id, mcusAcross * s.h * mcusDown * s.v * 64});
    }
    return components;
}

// The coefficients that one scan header's components cover, or -1 for a header in error.
qint64 ReadScan(ByteReader& in, int length, const std::vector<Component>& components) {
    const int count = in.Next();
    if (count < 1 || count > 4 || length != 6 + 2 * count) {
        return -1;
    }
    qint64 coefficients = 0;
    for (int c = 0; c < count; ++c) {
        const int id = in.Next();
        if (in.Next() < 0) {
            return -1;
        }
        for (const Component& component : components) {
            if (component.id == id) {
                coefficients += component.coefficients;
                break;
            }
        }
    }
    return in.Skip(3) ? coefficients : -1;  // spectral selection and successive approximation
}

JpegCost Measure(ByteReader& in) {
    JpegCost cost;
    if (in.Next() != 0xFF || in.Next() != kSoi) {
        return cost;
    }
    std::vector<Component> components;
    for (int marker = in.NextMarker(); marker >= 0 && marker != kEoi; marker = in.NextMarker()) {
        if (marker == kTem) {
            continue;
        }
        const int length = in.Next16();
        if (length < 2) {
            return cost;
        }
        if (IsFrame(marker) && components.empty()) {
            if (!IsMeasuredFrame(marker)) {
                return cost;
            }
            components = ReadFrame(in, length);
            if (components.empty()) {
                return cost;
            }
        } else if (marker == kSos) {
            const qint64 coefficients = ReadScan(in, length, components);
            if (components.empty() || coefficients < 0) {
                return cost;
            }
            ++cost.scans;
            cost.coefficients = std::min(cost.coefficients + coefficients, kCoefficientsCap);
        } else if (!in.Skip(length - 2)) {
            return cost;
        }
    }
    return cost;
}

}  // namespace

JpegCost MeasureJpegCost(QIODevice& device) {
    const qint64 resume = device.pos();
    if (!device.seek(0)) {
        return {};
    }
    ByteReader reader(device);
    const JpegCost cost = Measure(reader);
    device.seek(resume);
    return cost;
}
