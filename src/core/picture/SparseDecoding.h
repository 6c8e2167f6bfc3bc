#pragma once
// Decoding only what the sampled pixels need, by routing libjpeg-turbo's decoder modules through
// the codec. Only SparseDecoding.cpp reads those modules (libjpeg's private jpegint.h).

#include <memory>
#include <vector>

#include "JpegLib.h"

// The decoder's modules are reachable where jpegint.h is installed: upstream libjpeg-turbo does
// not install it (Debian does), and without it every decode reconstructs whole rows. The module
// structures that the sampling reads are those of libjpeg-turbo 2.x; another version decodes
// whole rows too.
#if __has_include(<jpegint.h>) && defined(LIBJPEG_TURBO_VERSION_NUMBER) && \
    LIBJPEG_TURBO_VERSION_NUMBER >= 2000000 && LIBJPEG_TURBO_VERSION_NUMBER < 3000000
#define VELMORA_SPARSE_DECODE 1
#else
#define VELMORA_SPARSE_DECODE 0
#endif

namespace jpegcodec {

// Makes the decoder reconstruct only the sampled rows and columns of a full-size accurate decode;
// every sampled pixel is the one a full decode gives. Where the modules cannot be reached it
// does nothing.
class SparseReconstruction {
public:
    SparseReconstruction();
    ~SparseReconstruction();
    SparseReconstruction(const SparseReconstruction&) = delete;
    SparseReconstruction& operator=(const SparseReconstruction&) = delete;

    // After jpeg_start_decompress and outside a guard (it calls nothing that fails); each
    // converted row then holds the sampled columns in order. Sets info->client_data.
    void Install(j_decompress_ptr info, const std::vector<int>& storedRows,
                 const std::vector<int>& storedColumns);

private:
    class Modules;
    std::unique_ptr<Modules> m_modules;
};

// Puts the coefficient arrays of a file of several scans on the kernel's huge pages (Linux only;
// elsewhere it does nothing).
class HugeCoefficientPages {
public:
    // Before jpeg_start_decompress, which makes the arrays. Sets info->client_data.
    void Install(j_decompress_ptr info);

private:
    static void Realize(j_common_ptr common);

    void (*m_realize)(j_common_ptr) = nullptr;
};

}  // namespace jpegcodec
