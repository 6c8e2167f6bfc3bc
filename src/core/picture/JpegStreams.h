#pragma once
// Where libjpeg reads from and writes to: a Qt device read in chunks, and memory that grows.

#include <QIODevice>
#include <cstddef>

#include "JpegLib.h"

namespace jpegcodec {

inline constexpr std::size_t kSourceChunk = 64 * 1024;
inline constexpr std::size_t kSinkChunk = 64 * 1024;

// Feeds libjpeg from a device in chunks, so a file is never held whole in memory.
struct DeviceSource {
    jpeg_source_mgr pub;
    QIODevice* device = nullptr;
    bool started = false;
    JOCTET buffer[kSourceChunk];
};

// Sets the source's callbacks to read from device; info.src then points at source.pub.
void PrepareDeviceSource(DeviceSource& source, QIODevice* device);

// Collects the encoder's output in memory that grows as needed; frees it when it goes.
struct ByteSink {
    jpeg_destination_mgr pub;
    unsigned char* data = nullptr;
    std::size_t capacity = 0;

    ByteSink();
    ~ByteSink();
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    // The bytes written so far, after jpeg_finish_compress.
    std::size_t Written() const { return capacity - pub.free_in_buffer; }
};

// Ends the decode of a file with more than kMaxScans scans, as an error does.
void ProgressMonitor(j_common_ptr info);

}  // namespace jpegcodec
