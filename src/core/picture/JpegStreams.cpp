/*
 * Connects libjpeg to a QIODevice for reading and to a growing memory block for writing, through
 * callbacks that the library calls itself. FillInputBuffer refills a fixed buffer, also on behalf
 * of SkipInputData, while EmptyOutputBuffer doubles the sink's block. Failures leave through the
 * error manager's jump, so these callbacks hold no object with a destructor.
 */
#include "JpegStreams.h"

#include <csetjmp>
#include <cstdlib>

#include "JpegErrors.h"

namespace jpegcodec {

namespace {

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), kSourceChunk);
    // A failed read counts as the end of the data. With EmitMessage installed the warning returns
    // only when that end is tolerated, and then a made-up end marker lets the decoder finish with
    // what it has.
    if (count <= 0) {
        if (!source->started) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->started = true;
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<std::size_t>(count);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    // With 100 bytes buffered and 250 to skip, the loop uses up the 100 and refills; if the refill
    // holds enough, the other 150 are skipped below.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr info) {
    auto* sink = reinterpret_cast<ByteSink*>(info->dest);
    sink->data = static_cast<unsigned char*>(std::malloc(kSinkChunk));
    if (sink->data == nullptr) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    sink->capacity = kSinkChunk;
    sink->pub.next_output_byte = sink->data;
    sink->pub.free_in_buffer = sink->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* sink = reinterpret_cast<ByteSink*>(info->dest);
    // libjpeg calls this when the block is full, so all capacity bytes are data and writing goes
    // on right behind them. If realloc fails, data still owns the old block and the destructor
    // frees it.
    auto* grown = static_cast<unsigned char*>(std::realloc(sink->data, sink->capacity * 2));
    if (grown == nullptr) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    sink->data = grown;
    sink->pub.next_output_byte = grown + sink->capacity;
    sink->pub.free_in_buffer = sink->capacity;
    sink->capacity *= 2;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

}  // namespace

void PrepareDeviceSource(DeviceSource& source, QIODevice* device) {
    source.device = device;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
}

ByteSink::ByteSink() : pub{} {
    pub.init_destination = InitDestination;
    pub.empty_output_buffer = EmptyOutputBuffer;
    pub.term_destination = TermDestination;
}

ByteSink::~ByteSink() {
    std::free(data);
}

void ProgressMonitor(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // Scan 500 still passes and scan 501 ends the decode. The cast above holds only for a
    // decompressor.
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        errors->code = kTooManyScans;
        std::longjmp(errors->jump, 1);
    }
}

}  // namespace jpegcodec
