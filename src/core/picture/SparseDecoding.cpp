#include "SparseDecoding.h"

#if VELMORA_SPARSE_DECODE
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// The decoder's modules, which the sampling drives.
#include <jpegint.h>
#endif
#if VELMORA_SPARSE_DECODE && defined(__linux__)
#include <sys/mman.h>
#endif

namespace jpegcodec {

#if VELMORA_SPARSE_DECODE
// Routes the decoder's entropy decoder, inverse DCT, upsampler and colour converter through
// here: a block's coefficients are stored and transformed only when one of its rows and one of
// its columns hold a sample that a sampled pixel is made from (with the neighbours that fancy
// upsampling reads), a row group is upsampled only when it holds a sampled row, and colours are
// converted only for the sampled columns. libjpeg's own routines do all the arithmetic; every
// other pixel is left as it happens to be.
class SparseReconstruction::Modules {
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
        auto* self = static_cast<Modules*>(info->client_data);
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
        auto* self = static_cast<Modules*>(info->client_data);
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
        auto* self = static_cast<Modules*>(info->client_data);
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
        auto* self = static_cast<Modules*>(info->client_data);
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
        auto* self = static_cast<Modules*>(info->client_data);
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

SparseReconstruction::SparseReconstruction() = default;
SparseReconstruction::~SparseReconstruction() = default;

void SparseReconstruction::Install(j_decompress_ptr info, const std::vector<int>& storedRows,
                                   const std::vector<int>& storedColumns) {
    m_modules = std::make_unique<Modules>();
    m_modules->Install(info, storedRows, storedColumns);
}
#else
class SparseReconstruction::Modules {};

SparseReconstruction::SparseReconstruction() = default;
SparseReconstruction::~SparseReconstruction() = default;

void SparseReconstruction::Install(j_decompress_ptr, const std::vector<int>&,
                                   const std::vector<int>&) {}
#endif

#if VELMORA_SPARSE_DECODE && defined(__linux__)
namespace {

std::size_t RoundUp(JDIMENSION value, int step) {
    return (std::size_t(value) + std::size_t(step) - 1) / std::size_t(step) * std::size_t(step);
}

// Only a hint: the kernel may refuse it, and the pages stay small.
void Advise(void* start, std::size_t size) {
    constexpr std::uintptr_t kHugePage = 2u << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t begin = (from + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (from + size) & ~(kHugePage - 1);
    if (end > begin) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the advice is for a rounded address
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

}  // namespace

// The decoder writes its tens of megabytes of coefficients once, first touching each small page
// in a fault of its own; on huge pages that is one fault for 2 MB.
void HugeCoefficientPages::Install(j_decompress_ptr info) {
    m_realize = info->mem->realize_virt_arrays;
    info->mem->realize_virt_arrays = Realize;
    info->client_data = this;
}

void HugeCoefficientPages::Realize(j_common_ptr common) {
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
#else
void HugeCoefficientPages::Install(j_decompress_ptr) {}

void HugeCoefficientPages::Realize(j_common_ptr) {}
#endif

}  // namespace jpegcodec
