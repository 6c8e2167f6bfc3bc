#pragma once

#include <cstddef>

// The EXIF orientation (1 to 8) recorded in the payload of an APP1 marker: 0 when the payload is
// no EXIF block (it does not start with "Exif\0\0"), 1 (as stored) when the block has no valid
// orientation or is damaged.
int ExifOrientation(const unsigned char* payload, std::size_t size);
