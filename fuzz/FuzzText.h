#pragma once

#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

// Text from fuzz input: the first byte chooses whether the rest is read as UTF-8 or as raw UTF-16,
// which can hold stray surrogates.
inline QString FuzzText(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return {};
    }
    const char* rest = reinterpret_cast<const char*>(data + 1);
    if (data[0] & 1) {
        return QString::fromUtf8(rest, static_cast<qsizetype>(size - 1));
    }
    std::vector<char16_t> units((size - 1) / 2);
    if (!units.empty()) {
        std::memcpy(units.data(), rest, units.size() * sizeof(char16_t));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}
