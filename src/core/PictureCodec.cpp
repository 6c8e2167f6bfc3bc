// The work picture's codec: all libjpeg code of the program is here.
#include "PictureCodec.h"

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppError.h"
#include "PictureCost.h"
#include "PictureExif.h"
#include "PictureFailure.h"
#include "WorkingFiles.h"

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#if defined(__linux__)
#include <sys/mman.h>
#endif
// The decoder's modules, which the sampling drives; upstream libjpeg-turbo does not install it
// (Debian does), and without it every decode reconstructs whole rows. The module structures that
// the sampling reads are those of libjpeg-turbo 2.x; another version decodes whole rows too.
#if __has_include(<jpegint.h>) && defined(LIBJPEG_TURBO_VERSION_NUMBER) && \
    LIBJPEG_TURBO_VERSION_NUMBER >= 2000000 && LIBJPEG_TURBO_VERSION_NUMBER < 3000000
#include <jpegint.h>
#define VELMORA_SPARSE_DECODE 1
#else
#define VELMORA_SPARSE_DECODE 0
#endif

namespace {

constexpr std::size_t kSourceChunk = 64 * 1024;
constexpr std::size_t kSinkChunk = 64 * 1024;
// Real progressive files have about ten scans; thousands of tiny ones only burn time.
constexpr int kMaxScans = 500;
// The decoder's own allocations may reach 8 bytes a pixel (four components of coefficients).
constexpr long kMemoryPerPixel = 8;
constexpr long kMemoryOverhead = 64L * 1024 * 1024;
constexpr int kTooManyScans = -1;
// The decoding work allowed: this many coefficients for each pixel of the largest picture allowed.
// Each scan of a pixel's component costs one: a progressive 4:2:0 photo costs 8 a pixel, a 4:4:4
// one 14, so progressive photos of 200 megapixels pass (baseline ones are not measured: their data
// bounds their work). A file whose scans cover the picture hundreds of times over is made to stall
// the program; it is refused before a second of work instead of keeping the window frozen.
constexpr qint64 kMaxCostPerPixel = 10;

// libjpeg's default error handler calls exit(); ours jumps back to the guarded call instead.
// Warnings that mean damaged or missing picture data end the decode as errors do.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
    char text[JMSG_LENGTH_MAX] = {};
    // The end of the file alone is no fault in a single-scan file: the entropy decoder reports
    // any data it still needed as a premature end of the data segment.
    bool tolerateEnd = false;
    bool sawEnd = false;
};

[[noreturn]] void ExitWithError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->code = errors->pub.msg_code;
    (*errors->pub.format_message)(info, errors->text);
    std::longjmp(errors->jump, 1);
}

bool IsHarmlessWarning(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:  // stray bytes before a marker; the picture data is whole
        case JWRN_JFIF_MAJOR:
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC:
            return true;
        default:
            return false;
    }
}

void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0 || IsHarmlessWarning(info->err->msg_code)) {
        return;
    }
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF && errors->tolerateEnd) {
        errors->sawEnd = true;
        return;
    }
    ExitWithError(info);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitWithError;
    errors.pub.emit_message = EmitMessage;
    errors.pub.output_message = OutputMessage;
}

// Runs libjpeg calls so that an error lands back here; call must own nothing with a destructor,
// since the jump skips its frames.
template <typename Call>
bool Guarded(ErrorManager& errors, Call&& call) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    call();
    return true;
}

// Feeds libjpeg from a device in chunks, so a file is never held whole in memory.
struct DeviceSource {
    jpeg_source_mgr pub;
    QIODevice* device = nullptr;
    bool started = false;
    JOCTET buffer[kSourceChunk];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), kSourceChunk);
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

void ProgressMonitor(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        errors->code = kTooManyScans;
        std::longjmp(errors->jump, 1);
    }
}

// Collects the encoder's output in memory that grows as needed.
struct ByteSink {
    jpeg_destination_mgr pub;
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    ~ByteSink() { std::free(data); }
};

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

#if VELMORA_SPARSE_DECODE
// Makes the decoder reconstruct only what the sampled pixels need. Its entropy decoder, inverse
// DCT, upsampler and colour converter are routed through here: a block's coefficients are stored
// and transformed only when one of its rows and one of its columns hold a sample that a sampled
// pixel is made from (with the neighbours that fancy upsampling reads), a row group is upsampled
// only when it holds a sampled row, and colours are converted only for the sampled columns.
// libjpeg's own routines do all the arithmetic, so every sampled pixel is the one a full decode
// gives; every other pixel is left as it happens to be.
class SparseReconstruction {
public:
    // After jpeg_start_decompress; each converted row then holds the sampled columns in order.
    void Install(j_decompress_ptr info, const std::vector<int>& storedRows,
                 const std::vector<int>& storedColumns) {
        m_columns = storedColumns;
        m_outputRows.assign(info->output_height, 0);
        for (const int row : storedRows) {
            m_outputRows[std::size_t(row)] = 1;
        }
        info->client_data = this;
        for (int c = 0; c < info->num_components; ++c) {
            // Vector colour converters read a little past the last column.
            m_components[std::size_t(c)].gathered.assign(m_columns.size() + 64, 0);
        }
        m_convert = info->cconvert->color_convert;
        info->cconvert->color_convert = Convert;
        if (auto* upsampler = KnownUpsampler(info)) {
            for (int c = 0; c < info->num_components; ++c) {
                m_components[std::size_t(c)].upsample = upsampler->methods[c];
                upsampler->methods[c] = Upsample;
            }
        }
        for (int c = 0; c < info->num_components; ++c) {
            if (info->comp_info[c].DCT_scaled_size != DCTSIZE) {
                return;  // scaled decoding, which the block filters do not know
            }
        }
        for (int c = 0; c < info->num_components; ++c) {
            const jpeg_component_info& component = info->comp_info[c];
            Component& mine = m_components[std::size_t(c)];
            mine.rows = NeededBlocks(storedRows, info->max_v_samp_factor / component.v_samp_factor,
                                     int(component.downsampled_height));
            mine.columns =
                NeededBlocks(storedColumns, info->max_h_samp_factor / component.h_samp_factor,
                             int(component.downsampled_width));
            mine.transform = info->idct->inverse_DCT[c];
            info->idct->inverse_DCT[c] = Transform;
        }
        // In a single scan the entropy decoder can read past the coefficients of unneeded blocks
        // without storing them; a file of several scans was read whole at the start.
        if (!jpeg_has_multiple_scans(info) && info->blocks_in_MCU <= D_MAX_BLOCKS_IN_MCU) {
            m_mcuColumnBlocks.assign(info->MCUs_per_row, 0);
            for (int b = 0; b < info->blocks_in_MCU; ++b) {
                const jpeg_component_info& component =
                    *info->cur_comp_info[info->MCU_membership[b]];
                int first = 0;  // the component's first block in the MCU
                while (info->MCU_membership[first] != info->MCU_membership[b]) {
                    ++first;
                }
                McuBlock& block = m_mcuBlocks[std::size_t(b)];
                const int across = (b - first) % component.MCU_width;
                block = {&m_components[std::size_t(component.component_index)],
                         (b - first) / component.MCU_width,
                         component.MCU_height,
                         component.v_samp_factor,
                         info->cur_comp_info[info->MCU_membership[b]],
                         across};
                for (JDIMENSION column = 0; column < info->MCUs_per_row; ++column) {
                    if (block.component->NeedsColumn(std::size_t(column) *
                                                         std::size_t(component.MCU_width) +
                                                     std::size_t(across))) {
                        m_mcuColumnBlocks[column] |= 1u << b;
                    }
                }
            }
            m_decode = info->entropy->decode_mcu;
            if (auto* coefficients = KnownSinglePass(info)) {
                // Whole MCU rows are decoded here, each needed block transformed directly.
                m_coefficients = coefficients;
                coefficients->pub.decompress_data = DecompressRow;
            } else {
                info->entropy->decode_mcu = Decode;
            }
        }
    }

private:
    using UpsampleMethod = void (*)(j_decompress_ptr, jpeg_component_info*, JSAMPARRAY,
                                    JSAMPARRAY*);
    // libjpeg-turbo's separate upsampler (jdsample.h), whose per-component methods upsample one
    // row group each.
    struct SeparateUpsampler {
        jpeg_upsampler pub;
        JSAMPARRAY colorBuffers[MAX_COMPONENTS];
        UpsampleMethod methods[MAX_COMPONENTS];
        int nextRowOut;
        JDIMENSION rowsToGo;
        int rowGroupHeight[MAX_COMPONENTS];
    };

    // libjpeg-turbo's coefficient controller (jdcoefct.h), whose single-pass method decodes and
    // transforms one iMCU row at a time into a buffer of one MCU.
    struct CoefficientController {
        jpeg_d_coef_controller pub;
        JDIMENSION mcuColumn;
        int mcuRowInRow;
        int mcuRowsInRow;
        JBLOCKROW mcuBuffer[D_MAX_BLOCKS_IN_MCU];
    };

    struct Component {
        std::vector<char> rows;  // of blocks: whether one holds a needed sample
        std::vector<char> columns;
        inverse_DCT_method_ptr transform = nullptr;
        UpsampleMethod upsample = nullptr;
        JDIMENSION iMcuRow = ~JDIMENSION(0);  // that the next two describe
        JSAMPARRAY firstOutput = nullptr;     // where its first block row goes
        std::size_t firstRow = 0;
        std::vector<JSAMPLE> gathered;

        // Outside the picture's blocks (never in practice) nothing is left out.
        bool NeedsRow(std::size_t row) const { return row >= rows.size() || rows[row] != 0; }
        bool NeedsColumn(std::size_t column) const {
            return column >= columns.size() || columns[column] != 0;
        }
    };

    // Where a block of an MCU lies: in its component, and how far down the MCU.
    struct McuBlock {
        const Component* component = nullptr;
        int down = 0;
        int mcuHeight = 1;
        int verticalFactor = 1;
        jpeg_component_info* jpegComponent = nullptr;
        int across = 0;  // how far across the MCU
    };

    // The index of the lowest set bit of a nonzero mask.
    static int LowestBit(unsigned bits) {
#if defined(__GNUC__)
        return __builtin_ctz(bits);
#else
        int b = 0;
        for (; (bits & 1u) == 0; bits >>= 1) {
            ++b;
        }
        return b;
#endif
    }

    // The blocks holding the samples that the positions are made from: position / expand, and
    // with upsampling the neighbour that it reads (fancy upsampling by two reads the one on the
    // position's side; for other factors both are kept).
    static std::vector<char> NeededBlocks(const std::vector<int>& positions, int expand,
                                          int samples) {
        std::vector<char> needed(std::size_t((samples + DCTSIZE - 1) / DCTSIZE), 0);
        const auto mark = [&](int sample) {
            if (sample >= 0 && sample < samples) {
                needed[std::size_t(sample / DCTSIZE)] = 1;
            }
        };
        for (const int position : positions) {
            const int sample = position / expand;
            mark(sample);
            if (expand == 2) {
                mark(position % 2 != 0 ? sample + 1 : sample - 1);
            } else if (expand > 2) {
                mark(sample - 1);
                mark(sample + 1);
            }
        }
        return needed;
    }

    // The upsampler when its fields read as a fresh separate upsampler for this picture does,
    // else nothing (and every row group is upsampled as usual).
    static SeparateUpsampler* KnownUpsampler(j_decompress_ptr info) {
        auto* upsampler = reinterpret_cast<SeparateUpsampler*>(info->upsample);
        if (upsampler->nextRowOut != info->max_v_samp_factor ||
            upsampler->rowsToGo != info->output_height) {
            return nullptr;
        }
        for (int c = 0; c < info->num_components; ++c) {
            const jpeg_component_info& component = info->comp_info[c];
            if (upsampler->methods[c] == nullptr ||
                upsampler->rowGroupHeight[c] != component.v_samp_factor *
                                                    component.DCT_scaled_size /
                                                    info->min_DCT_scaled_size) {
                return nullptr;
            }
        }
        return upsampler;
    }

    static constexpr JBLOCK kZeroBlock{};

    // The MCU rows of the current iMCU row, as libjpeg counts them.
    static int McuRowsInRow(j_decompress_ptr info) {
        if (info->comps_in_scan > 1) {
            return 1;
        }
        const jpeg_component_info& component = *info->cur_comp_info[0];
        return info->input_iMCU_row < info->total_iMCU_rows - 1 ? component.v_samp_factor
                                                                : component.last_row_height;
    }

    // The coefficient controller when its fields read as a fresh single-pass one for this
    // picture does (at the start of its first row, with its MCU's blocks in one run), else
    // nothing (and the decoder's own method runs, filtered block by block).
    static CoefficientController* KnownSinglePass(j_decompress_ptr info) {
        auto* coefficients = reinterpret_cast<CoefficientController*>(info->coef);
        if (coefficients->pub.coef_arrays != nullptr || coefficients->mcuColumn != 0 ||
            coefficients->mcuRowInRow != 0 || coefficients->mcuRowsInRow != McuRowsInRow(info) ||
            info->input_iMCU_row != 0 || coefficients->mcuBuffer[0] == nullptr) {
            return nullptr;
        }
        for (int b = 1; b < info->blocks_in_MCU; ++b) {
            if (coefficients->mcuBuffer[b] != coefficients->mcuBuffer[b - 1] + 1) {
                return nullptr;
            }
        }
        return coefficients;
    }

    // libjpeg's single-pass decompress_onepass, limited to the needed blocks: the others are
    // read past by the entropy decoder without being stored, zeroed or transformed. The source
    // never suspends, so every MCU is decoded whole.
    static int DecompressRow(j_decompress_ptr info, JSAMPIMAGE output) {
        auto* self = static_cast<SparseReconstruction*>(info->client_data);
        CoefficientController& coefficients = *self->m_coefficients;
        const JDIMENSION lastColumn = info->MCUs_per_row - 1;
        const JDIMENSION lastRow = info->total_iMCU_rows - 1;
        const int mcuRows = McuRowsInRow(info);
        self->m_decodedRow = info->input_iMCU_row;
        for (int y = 0; y < mcuRows; ++y) {
            self->m_mcuRow = JDIMENSION(y);
            self->StartMcuRow(info);
            for (JDIMENSION x = 0; x <= lastColumn; ++x) {
                const unsigned kept = self->m_mcuRowBlocks & self->m_mcuColumnBlocks[x];
                JBLOCKROW stored[D_MAX_BLOCKS_IN_MCU] = {};
                for (unsigned bits = kept; bits != 0; bits &= bits - 1) {
                    const int b = LowestBit(bits);
                    stored[b] = coefficients.mcuBuffer[b];
                    // A copy of a fixed size is inlined as a few vector stores.
                    std::memcpy(stored[b], kZeroBlock, sizeof(JBLOCK));
                }
                if (!info->entropy->insufficient_data) {
                    info->master->last_good_iMCU_row = info->input_iMCU_row;
                }
                if (!self->m_decode(info, kept != 0 ? stored : nullptr)) {
                    ERREXIT(info, JERR_NOTIMPL);  // a suspension, which this source never asks
                }
                if (kept != 0) {
                    self->TransformMcu(info, output, kept, x, y, x == lastColumn,
                                       info->input_iMCU_row == lastRow);
                }
            }
        }
        // The end of the iMCU row, as libjpeg's own method ends it.
        info->output_iMCU_row++;
        if (++info->input_iMCU_row < info->total_iMCU_rows) {
            coefficients.mcuColumn = 0;
            coefficients.mcuRowInRow = 0;
            coefficients.mcuRowsInRow = McuRowsInRow(info);
            return JPEG_ROW_COMPLETED;
        }
        info->inputctl->finish_input_pass(info);
        return JPEG_SCAN_COMPLETED;
    }

    // The kept blocks of one MCU, transformed into their places as decompress_onepass places
    // them (dummy blocks past the picture's right and bottom edges are left out).
    void TransformMcu(j_decompress_ptr info, JSAMPIMAGE output, unsigned kept, JDIMENSION x, int y,
                      bool lastColumn, bool lastRow) const {
        for (unsigned bits = kept; bits != 0; bits &= bits - 1) {
            const int b = LowestBit(bits);
            const McuBlock& block = m_mcuBlocks[std::size_t(b)];
            jpeg_component_info* component = block.jpegComponent;
            if ((lastColumn && block.across >= component->last_col_width) ||
                (lastRow && y + block.down >= component->last_row_height)) {
                continue;
            }
            JSAMPARRAY rows = output[component->component_index] + (y + block.down) * DCTSIZE;
            const JDIMENSION column =
                (x * JDIMENSION(component->MCU_width) + JDIMENSION(block.across)) * DCTSIZE;
            block.component->transform(info, component,
                                       reinterpret_cast<JCOEFPTR>(m_coefficients->mcuBuffer[b]),
                                       rows, column);
        }
    }

    // Called for each MCU of an iMCU row in turn, left to right and top to bottom (the source never
    // suspends, so no MCU is asked for twice); a null block pointer has the decoder read the block
    // without storing it.
    static boolean Decode(j_decompress_ptr info, JBLOCKROW* blocks) {
        auto* self = static_cast<SparseReconstruction*>(info->client_data);
        if (blocks == nullptr) {  // a skipped row
            return self->m_decode(info, blocks);
        }
        if (info->input_iMCU_row != self->m_decodedRow) {
            self->m_decodedRow = info->input_iMCU_row;
            self->m_mcuRow = 0;
            self->m_mcuColumn = 0;
            self->StartMcuRow(info);
        }
        const unsigned kept = self->m_mcuRowBlocks & self->m_mcuColumnBlocks[self->m_mcuColumn];
        if (++self->m_mcuColumn == info->MCUs_per_row) {
            self->m_mcuColumn = 0;
            ++self->m_mcuRow;
            self->StartMcuRow(info);
        }
        JBLOCKROW stored[D_MAX_BLOCKS_IN_MCU];
        for (int b = 0; b < info->blocks_in_MCU; ++b) {
            stored[b] = (kept >> b & 1u) != 0 ? blocks[b] : nullptr;
        }
        return self->m_decode(info, stored);
    }

    void StartMcuRow(j_decompress_ptr info) {
        m_mcuRowBlocks = 0;
        for (int b = 0; b < info->blocks_in_MCU; ++b) {
            const McuBlock& block = m_mcuBlocks[std::size_t(b)];
            const std::size_t row = std::size_t(m_decodedRow) * std::size_t(block.verticalFactor) +
                                    std::size_t(m_mcuRow) * std::size_t(block.mcuHeight) +
                                    std::size_t(block.down);
            if (block.component->NeedsRow(row)) {
                m_mcuRowBlocks |= 1u << b;
            }
        }
    }

    // Both coefficient controllers transform the block rows of a component in an iMCU row into
    // consecutive rows of one output array, starting with the top one.
    static void Transform(j_decompress_ptr info, jpeg_component_info* component, JCOEFPTR block,
                          JSAMPARRAY output, JDIMENSION column) {
        auto* self = static_cast<SparseReconstruction*>(info->client_data);
        Component& mine = self->m_components[std::size_t(component->component_index)];
        if (info->output_iMCU_row != mine.iMcuRow) {
            mine.iMcuRow = info->output_iMCU_row;
            mine.firstOutput = output;
            mine.firstRow = std::size_t(mine.iMcuRow) * std::size_t(component->v_samp_factor);
        }
        const std::size_t row = mine.firstRow + std::size_t(output - mine.firstOutput) / DCTSIZE;
        if (mine.NeedsRow(row) && mine.NeedsColumn(column / DCTSIZE)) {
            mine.transform(info, component, block, output, column);
        }
    }

    // Runs at the start of each row group, when output_scanline is the group's first row.
    static void Upsample(j_decompress_ptr info, jpeg_component_info* component, JSAMPARRAY input,
                         JSAMPARRAY* output) {
        auto* self = static_cast<SparseReconstruction*>(info->client_data);
        const auto first = std::size_t(info->output_scanline);
        const std::size_t end =
            std::min(self->m_outputRows.size(), first + std::size_t(info->max_v_samp_factor));
        for (std::size_t row = first; row < end; ++row) {
            if (self->m_outputRows[row] != 0) {
                self->m_components[std::size_t(component->component_index)].upsample(
                    info, component, input, output);
                return;
            }
        }
    }

    // Converts only the sampled columns, gathered in order, with libjpeg's own converter.
    static void Convert(j_decompress_ptr info, JSAMPIMAGE input, JDIMENSION inputRow,
                        JSAMPARRAY output, int rows) {
        auto* self = static_cast<SparseReconstruction*>(info->client_data);
        const std::size_t count = self->m_columns.size();
        const int* const columns = self->m_columns.data();
        std::array<JSAMPROW, MAX_COMPONENTS> gatheredRows{};
        std::array<JSAMPARRAY, MAX_COMPONENTS> gatheredImage{};
        const JDIMENSION width = info->output_width;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < info->num_components; ++c) {
                const JSAMPLE* from = input[c][inputRow + JDIMENSION(r)];
                JSAMPLE* to = self->m_components[std::size_t(c)].gathered.data();
                for (std::size_t k = 0; k < count; ++k) {
                    to[k] = from[columns[k]];
                }
                gatheredRows[std::size_t(c)] = to;
                gatheredImage[std::size_t(c)] = &gatheredRows[std::size_t(c)];
            }
            info->output_width = JDIMENSION(count);
            self->m_convert(info, gatheredImage.data(), 0, output + r, 1);
            info->output_width = width;
        }
    }

    std::vector<int> m_columns;
    std::vector<char> m_outputRows;  // whether one is sampled
    std::array<Component, MAX_COMPONENTS> m_components;
    std::array<McuBlock, D_MAX_BLOCKS_IN_MCU> m_mcuBlocks;
    void (*m_convert)(j_decompress_ptr, JSAMPIMAGE, JDIMENSION, JSAMPARRAY, int) = nullptr;
    boolean (*m_decode)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    CoefficientController* m_coefficients = nullptr;  // when its rows are decompressed here
    JDIMENSION m_decodedRow = ~JDIMENSION(0);         // the iMCU row of the next two
    JDIMENSION m_mcuRow = 0;
    JDIMENSION m_mcuColumn = 0;
    unsigned m_mcuRowBlocks = 0;              // bit b: block b of an MCU lies in a needed row
    std::vector<unsigned> m_mcuColumnBlocks;  // the same for columns, for each MCU column
};
#else
// Stands in where the decoder's modules cannot be reached.
struct SparseReconstruction {
    void Install(j_decompress_ptr, const std::vector<int>&, const std::vector<int>&) {}
};
#endif

#if VELMORA_SPARSE_DECODE && defined(__linux__)
// Puts the coefficient arrays of a file of several scans on the kernel's huge pages: the decoder
// writes its tens of megabytes once, first touching each small page in a fault of its own.
class HugeCoefficientPages {
public:
    // Before jpeg_start_decompress, which makes the arrays.
    void Install(j_decompress_ptr info) {
        m_realize = info->mem->realize_virt_arrays;
        info->mem->realize_virt_arrays = Realize;
        info->client_data = this;
    }

private:
    static void Realize(j_common_ptr common) {
        auto* info = reinterpret_cast<j_decompress_ptr>(common);
        auto* self = static_cast<HugeCoefficientPages*>(info->client_data);
        info->mem->realize_virt_arrays = self->m_realize;
        self->m_realize(common);
        jvirt_barray_ptr* const arrays = info->coef != nullptr ? info->coef->coef_arrays : nullptr;
        if (arrays == nullptr) {
            return;
        }
        for (int c = 0; c < info->num_components; ++c) {
            const jpeg_component_info& component = info->comp_info[c];
            // The array's rows are one allocation far below libjpeg's chunk limit; its first
            // row, zeroed by this access as by the decoder's own first, tells where it starts.
            const JBLOCKARRAY first = info->mem->access_virt_barray(common, arrays[c], 0, 1, TRUE);
            const std::size_t rows = RoundUp(component.height_in_blocks, component.v_samp_factor);
            const std::size_t across = RoundUp(component.width_in_blocks, component.h_samp_factor);
            Advise(first[0], rows * across * sizeof(JBLOCK));
        }
    }

    static std::size_t RoundUp(JDIMENSION value, int step) {
        return (std::size_t(value) + std::size_t(step) - 1) / std::size_t(step) * std::size_t(step);
    }

    // Only a hint: the kernel may refuse it, and the pages stay small.
    static void Advise(void* start, std::size_t size) {
        constexpr std::uintptr_t kHugePage = 2u << 20;
        const auto from = reinterpret_cast<std::uintptr_t>(start);
        const std::uintptr_t begin = (from + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (from + size) & ~(kHugePage - 1);
        if (end > begin) {
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }

    void (*m_realize)(j_common_ptr) = nullptr;
};
#else
struct HugeCoefficientPages {
    void Install(j_decompress_ptr) {}
};
#endif

QString Named(const QString& name) {
    return QDir::toNativeSeparators(name);
}

// A picture side after libjpeg's DCT scaling by 1/denominator, rounded up as libjpeg does.
int ScaledSide(int side, int denominator) {
    return (side + denominator - 1) / denominator;
}

// Full size with the best-quality settings, or scaled down by libjpeg with its fast settings.
struct DecodeSettings {
    int scaleDenominator = 1;
    bool fast = false;
};

}  // namespace

struct PictureDecoder::State {
    jpeg_decompress_struct info{};
    ErrorManager errors;
    DeviceSource source{};
    jpeg_progress_mgr progress{};
    std::unique_ptr<QIODevice> device;
    QByteArray bytes;
    QString name;
    qint64 maxPixels = kMaxPicturePixels;
    bool created = false;
    bool started = false;
    bool decoded = false;
    int orientation = 1;

    ~State() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }

    // The Russian message for the error that libjpeg or a check of ours reported.
    [[noreturn]] void Fail() const {
        // Whatever fails after the data ran out fails because it ran out.
        const int code = errors.sawEnd ? int(JWRN_JPEG_EOF) : errors.code;
        if (code == JERR_IMAGE_TOO_BIG) {
            TooBig();
        }
        if (code == kTooManyScans) {
            throw AppError(QStringLiteral("Файл изображения «%1» повреждён: в нём больше %2 "
                                          "проходов прогрессивного JPEG")
                               .arg(Named(name))
                               .arg(kMaxScans));
        }
        throw AppError(PictureFailureMessage(
            Named(name), {code, errors.pub.msg_parm.i[0], QString::fromLatin1(errors.text)}));
    }

    [[noreturn]] void TooBig() const {
        throw AppError(QStringLiteral("Изображение «%1» слишком велико: %2 × %3 точек, а "
                                      "допускается не более %4 мегапикселей")
                           .arg(Named(name))
                           .arg(info.image_width)
                           .arg(info.image_height)
                           .arg(maxPixels / 1'000'000));
    }

    [[noreturn]] void TooCostly(int scans) const {
        throw AppError(QStringLiteral("Изображение «%1» слишком трудоёмко для чтения: %2 × %3 "
                                      "точек записаны в %4 проходах JPEG, и чтение заняло бы "
                                      "слишком много времени")
                           .arg(Named(name))
                           .arg(info.image_width)
                           .arg(info.image_height)
                           .arg(scans));
    }

    void ReadHeader() {
        InstallErrorManager(errors);
        info.err = &errors.pub;
        source.device = device.get();
        source.pub.init_source = InitSource;
        source.pub.fill_input_buffer = FillInputBuffer;
        source.pub.skip_input_data = SkipInputData;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = TermSource;
        progress.progress_monitor = ProgressMonitor;
        const bool read = Guarded(errors, [this] {
            jpeg_create_decompress(&info);
            created = true;
            info.src = &source.pub;
            info.progress = &progress;
            info.mem->max_memory_to_use = static_cast<long>(
                std::min<qint64>(maxPixels * kMemoryPerPixel + kMemoryOverhead, LONG_MAX));
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_read_header(&info, TRUE);
        });
        if (!read) {
            Fail();
        }
        if (qint64(info.image_width) * info.image_height > maxPixels) {
            TooBig();
        }
        if (const JpegCost cost = MeasureJpegCost(*device);
            cost.coefficients > maxPixels * kMaxCostPerPixel) {
            TooCostly(cost.scans);
        }
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
            // The first EXIF block counts; other APP1 markers carry XMP and the like.
            if (const int found = ExifOrientation(marker->data, marker->data_length)) {
                orientation = found;
                break;
            }
        }
    }

    bool IsCmyk() const {
        return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    }

    [[noreturn]] void CannotScale(PictureSize target) const {
        throw AppError(QStringLiteral("Изображение «%1» нельзя уменьшить до %2 × %3 точек")
                           .arg(Named(name))
                           .arg(target.width)
                           .arg(target.height));
    }

    // Decodes once, sampled to target with the centre rule.
    RgbPicture Decode(PictureSize target, DecodeSettings settings);
};

PictureDecoder::PictureDecoder(const QString& path, qint64 maxPixels)
    : m_state(std::make_unique<State>()) {
    m_state->name = path;
    m_state->maxPixels = maxPixels;
    OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        throw AppError(QStringLiteral("Не удается открыть файл изображения «%1»: %2")
                           .arg(Named(path), opened.reason));
    }
    m_state->device = std::move(opened.file);
    m_state->ReadHeader();
}

PictureDecoder::PictureDecoder(const QByteArray& bytes, const QString& displayName,
                               qint64 maxPixels)
    : m_state(std::make_unique<State>()) {
    m_state->name = displayName;
    m_state->maxPixels = maxPixels;
    m_state->bytes = bytes;
    auto buffer = std::make_unique<QBuffer>(&m_state->bytes);
    buffer->open(QIODevice::ReadOnly);
    m_state->device = std::move(buffer);
    m_state->ReadHeader();
}

PictureDecoder::~PictureDecoder() = default;

PictureSize PictureDecoder::StoredSize() const {
    return {int(m_state->info.image_width), int(m_state->info.image_height)};
}

PictureSize PictureDecoder::Size() const {
    return UprightSize(StoredSize(), m_state->orientation);
}

int PictureDecoder::Orientation() const {
    return m_state->orientation;
}

bool PictureDecoder::Progressive() const {
    return m_state->info.progressive_mode != 0;
}

RgbPicture PictureDecoder::DecodeSampled(PictureSize target) {
    State& s = *m_state;
    if (s.decoded || target.width < 1 || target.height < 1 || target.width > Size().width ||
        target.height > Size().height) {
        s.CannotScale(target);
    }
    return s.Decode(target, {});
}

RgbPicture PictureDecoder::DecodePreview(int side) {
    State& s = *m_state;
    const PictureSize upright = Size();
    const PictureSize target = FitPictureSize(upright.width, upright.height, side);
    if (s.decoded) {
        s.CannotScale(target);
    }
    // The strongest of libjpeg's DCT scalings (1/8, 1/4, 1/2) that still leaves the target's
    // pixels: most of the decoding work goes with the pixels it does not make.
    int denominator = 8;
    while (denominator > 1 && (ScaledSide(upright.width, denominator) < target.width ||
                               ScaledSide(upright.height, denominator) < target.height)) {
        denominator /= 2;
    }
    return s.Decode(target, {denominator, true});
}

RgbPicture PictureDecoder::State::Decode(PictureSize target, DecodeSettings settings) {
    State& s = *this;
    s.decoded = true;
    const PictureSize stored{ScaledSide(int(info.image_width), settings.scaleDenominator),
                             ScaledSide(int(info.image_height), settings.scaleDenominator)};
    const SamplingPlan plan = PlanSampling(stored, s.orientation, target);
    const bool cmyk = s.IsCmyk();
    // Photoshop writes CMYK inverted and marks it with its Adobe marker.
    const bool inverted = s.info.saw_Adobe_marker != 0;
    const int components = cmyk ? 4 : 3;
    RgbPicture picture{target.width, target.height,
                       std::vector<unsigned char>(std::size_t(target.width) * target.height * 3)};
    std::vector<unsigned char> rowBuffer(std::size_t(stored.width) * components);
    const bool skipRows = settings.scaleDenominator == 1;
    const auto storedWidth = JDIMENSION(stored.width);
    const auto storedHeight = JDIMENSION(stored.height);
    unsigned char* const pixels = picture.pixels.data();
    const int* const columns = plan.storedColumns.data();
    const int along = int(plan.storedColumns.size());
    const bool transposed = plan.transposed;
    const int width = target.width;
    // The full-size accurate decode reconstructs only the sampled pixels, and its converted rows
    // hold just the sampled columns; a scaled or fast one (a preview) is small enough as it is.
    const bool sparseDecode = VELMORA_SPARSE_DECODE && skipRows && !settings.fast;
    SparseReconstruction sparse;
    HugeCoefficientPages pages;

    const bool decoded = Guarded(s.errors, [&] {
        jpeg_decompress_struct& info = s.info;
        // A single-scan file lacking only its end marker still holds the whole picture. A file of
        // several scans (every progressive one) may lack whole scans, which nothing else reports,
        // and arithmetic decoding pads cut data without a word: there the end stays an error.
        s.errors.tolerateEnd = !info.arith_code && !jpeg_has_multiple_scans(&info);
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        info.scale_num = 1;
        info.scale_denom = unsigned(settings.scaleDenominator);
        info.dct_method = settings.fast ? JDCT_IFAST : JDCT_ISLOW;
        info.do_fancy_upsampling = settings.fast ? FALSE : TRUE;
        if (jpeg_has_multiple_scans(&info)) {
            pages.Install(&info);
        }
        jpeg_start_decompress(&info);
        s.started = true;
        if (info.output_width != storedWidth || info.output_height != storedHeight) {
            ERREXIT(&info, JERR_NOTIMPL);  // a scaling this libjpeg does not make
        }
        if (sparseDecode) {
            sparse.Install(&info, plan.storedRows, plan.storedColumns);
        }
        JSAMPROW row = rowBuffer.data();
        // libjpeg-turbo 2.1 may return a stale row after a skip that starts inside a row group,
        // so a skip always starts at a group boundary.
        const unsigned group = unsigned(std::max(1, info.max_v_samp_factor));
        for (std::size_t i = 0; i < plan.storedRows.size(); ++i) {
            const unsigned wanted = unsigned(plan.storedRows[i]);
            // With DCT scaling every row is read: the scaled picture is small.
            while (info.output_scanline < wanted &&
                   (!skipRows || info.output_scanline % group != 0)) {
                jpeg_read_scanlines(&info, &row, 1);
            }
            if (info.output_scanline < wanted) {
                jpeg_skip_scanlines(&info, wanted - info.output_scanline);
            }
            jpeg_read_scanlines(&info, &row, 1);
            const int line = plan.targetLines[i];
            for (int k = 0; k < along; ++k) {
                const unsigned char* source =
                    row + std::size_t(sparseDecode ? k : columns[k]) * components;
                unsigned char* out = pixels + (transposed ? std::size_t(k) * width + line
                                                          : std::size_t(line) * width + k) *
                                                  3;
                if (!cmyk) {
                    out[0] = source[0];
                    out[1] = source[1];
                    out[2] = source[2];
                    continue;
                }
                const unsigned black = inverted ? source[3] : 255u - source[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned ink = inverted ? source[c] : 255u - source[c];
                    out[c] = static_cast<unsigned char>((ink * black + 127) / 255);
                }
            }
        }
        // The rows below the last sampled one are decoded too, so that a single scan cut there is
        // found as well (a file of several scans was read whole at the start); a skip to the
        // bottom would decode nothing. They are under one sampling step and a row group.
        while (s.errors.tolerateEnd && info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, &row, 1);
        }
        // The end marker is not needed.
        jpeg_abort_decompress(&info);
    });
    if (!decoded) {
        s.Fail();
    }
    return picture;
}

void PictureDecoder::Verify() {
    State& s = *m_state;
    if (s.decoded) {
        throw AppError(QStringLiteral("Изображение «%1» уже прочитано").arg(Named(s.name)));
    }
    s.decoded = true;
    const bool cmyk = s.IsCmyk();
    const bool decoded = Guarded(s.errors, [&] {
        jpeg_decompress_struct& info = s.info;
        // The same tolerance of a missing end marker as DecodeSampled.
        s.errors.tolerateEnd = !info.arith_code && !jpeg_has_multiple_scans(&info);
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        // Every coefficient is still decoded, so damage shows alike; only the inverse transform
        // and the colour work shrink.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        s.started = true;
        std::vector<unsigned char> rowBuffer(std::size_t(info.output_width) *
                                             std::size_t(info.output_components));
        JSAMPROW row = rowBuffer.data();
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_abort_decompress(&info);
    });
    if (!decoded) {
        s.Fail();
    }
}

QByteArray EncodePictureJpeg(const RgbPicture& picture, bool progressive) {
    struct Encoder {
        jpeg_compress_struct info{};
        ErrorManager errors;
        ByteSink sink{};
        bool created = false;
        ~Encoder() {
            if (created) {
                jpeg_destroy_compress(&info);
            }
        }
    } encoder;
    InstallErrorManager(encoder.errors);
    encoder.info.err = &encoder.errors.pub;
    encoder.sink.pub.init_destination = InitDestination;
    encoder.sink.pub.empty_output_buffer = EmptyOutputBuffer;
    encoder.sink.pub.term_destination = TermDestination;
    std::size_t written = 0;
    const bool encoded = Guarded(encoder.errors, [&] {
        jpeg_compress_struct& info = encoder.info;
        jpeg_create_compress(&info);
        encoder.created = true;
        info.dest = &encoder.sink.pub;
        info.image_width = JDIMENSION(picture.width);
        info.image_height = JDIMENSION(picture.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kPictureQuality, TRUE);
        if (progressive) {
            jpeg_simple_progression(&info);
        }
        jpeg_start_compress(&info, TRUE);
        const std::size_t stride = std::size_t(picture.width) * 3;
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPLE*>(picture.pixels.data() + info.next_scanline * stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        written = encoder.sink.capacity - encoder.sink.pub.free_in_buffer;
    });
    if (!encoded) {
        throw AppError(QStringLiteral("Не удается сжать изображение работы в JPEG (%1)")
                           .arg(QString::fromLatin1(encoder.errors.text)));
    }
    return QByteArray(reinterpret_cast<const char*>(encoder.sink.data), qsizetype(written));
}

PreparedPicture PreparePicture(PictureDecoder& decoder) {
    const PictureSize size = decoder.Size();
    PreparedPicture prepared;
    prepared.picture = decoder.DecodeSampled(FitPictureSize(size.width, size.height));
    prepared.jpeg = EncodePictureJpeg(prepared.picture, decoder.Progressive());
    return prepared;
}
