#pragma once
// Makes small JPEG fixtures with libjpeg in the layouts the picture codec must read.

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

struct TestJpegSpec {
    int width = 16;
    int height = 16;
    J_COLOR_SPACE colourSpace = JCS_YCbCr;      // of the file
    std::vector<std::pair<int, int>> sampling;  // h, v per component; empty: libjpeg's defaults
    bool progressive = false;
    int quality = 90;
    int orientation = 0;  // an EXIF orientation to record; 0 records none
    int restartRows = 0;
    bool adobeMarker = true;      // libjpeg writes one for CMYK and YCCK files
    bool manyScans = false;       // a grayscale progression of over 600 scans
    bool componentScans = false;  // sequential, but one scan for each component
    bool arithmetic = false;      // arithmetic coding instead of Huffman tables
};

// The samples a spec takes: RGB for YCbCr and RGB files, one gray byte, or CMYK as stored.
inline int TestJpegInputComponents(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return 1;
        case JCS_CMYK:
        case JCS_YCCK:
            return 4;
        default:
            return 3;
    }
}

// Pseudo-random samples over a gradient, so that neighbouring rows and columns all differ.
inline std::vector<unsigned char> TestJpegSamples(int width, int height, int components,
                                                  unsigned seed = 1) {
    std::vector<unsigned char> samples(std::size_t(width) * height * components);
    unsigned state = seed;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const std::size_t pixel = i / components;
        const int x = int(pixel % width);
        const int y = int(pixel / width);
        samples[i] = static_cast<unsigned char>((x * 7 + y * 13 + (state >> 16) % 64) & 0xFF);
    }
    return samples;
}

// An APP1 payload whose IFD0 holds one orientation entry.
inline QByteArray TestExifPayload(int orientation) {
    const char tiff[] = {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, char(orientation),
                         0,    0,    0, 0,  0, 0};
    return QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
}

inline QByteArray MakeTestJpeg(const TestJpegSpec& spec,
                               const std::vector<unsigned char>& samples) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(spec.width);
    info.image_height = JDIMENSION(spec.height);
    info.input_components = TestJpegInputComponents(spec.colourSpace);
    info.in_color_space = spec.colourSpace == JCS_GRAYSCALE ? JCS_GRAYSCALE
                          : info.input_components == 4      ? JCS_CMYK
                                                            : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, spec.colourSpace);
    for (std::size_t c = 0; c < spec.sampling.size() && int(c) < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = spec.sampling[c].first;
        info.comp_info[c].v_samp_factor = spec.sampling[c].second;
    }
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.progressive) {
        jpeg_simple_progression(&info);
    }
    if (!spec.adobeMarker) {
        info.write_Adobe_marker = FALSE;
    }
    // One DC scan, then every AC coefficient alone, one bit of it per scan.
    std::vector<jpeg_scan_info> script;
    if (spec.manyScans) {
        script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
        for (int k = 1; k < 64; ++k) {
            script.push_back({1, {0, 0, 0, 0}, k, k, 0, 9});
            for (int bit = 8; bit >= 0; --bit) {
                script.push_back({1, {0, 0, 0, 0}, k, k, bit + 1, bit});
            }
        }
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    if (spec.componentScans) {
        for (int c = 0; c < info.num_components; ++c) {
            script.push_back({1, {c, 0, 0, 0}, 0, 63, 0, 0});
        }
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    info.restart_in_rows = spec.restartRows;
    info.arith_code = spec.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (spec.orientation != 0) {
        const QByteArray exif = TestExifPayload(spec.orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          unsigned(exif.size()));
    }
    const std::size_t stride = std::size_t(spec.width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

inline QByteArray MakeTestJpeg(const TestJpegSpec& spec) {
    return MakeTestJpeg(
        spec, TestJpegSamples(spec.width, spec.height, TestJpegInputComponents(spec.colourSpace)));
}

// The file's markers as libjpeg reads them back.
struct TestJpegFacts {
    bool progressive = false;
    int components = 0;
    std::vector<std::pair<int, int>> sampling;
    std::vector<unsigned> luminanceTable;  // natural order
    std::vector<unsigned> chrominanceTable;
};

// libjpeg reading a test's JPEG from memory, its header read. libjpeg's own error handler ends
// the test program on a damaged file: these are files the tests made themselves.
class TestJpegReader {
public:
    explicit TestJpegReader(const QByteArray& jpeg) {
        info.err = jpeg_std_error(&m_errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
    }
    ~TestJpegReader() { jpeg_destroy_decompress(&info); }
    TestJpegReader(const TestJpegReader&) = delete;
    TestJpegReader& operator=(const TestJpegReader&) = delete;

    jpeg_decompress_struct info{};

private:
    jpeg_error_mgr m_errors{};
};

inline TestJpegFacts ReadTestJpegFacts(const QByteArray& jpeg) {
    TestJpegReader reader(jpeg);
    const jpeg_decompress_struct& info = reader.info;
    TestJpegFacts facts;
    facts.progressive = info.progressive_mode != 0;
    facts.components = info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        facts.sampling.emplace_back(info.comp_info[c].h_samp_factor,
                                    info.comp_info[c].v_samp_factor);
    }
    for (int t = 0; t < 2; ++t) {
        auto& table = t == 0 ? facts.luminanceTable : facts.chrominanceTable;
        if (info.quant_tbl_ptrs[t] != nullptr) {
            table.assign(info.quant_tbl_ptrs[t]->quantval, info.quant_tbl_ptrs[t]->quantval + 64);
        }
    }
    return facts;
}

// libjpeg's own quantisation tables at a quality, in natural order.
inline std::pair<std::vector<unsigned>, std::vector<unsigned>> LibjpegTablesAt(int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    std::pair<std::vector<unsigned>, std::vector<unsigned>> tables{
        {info.quant_tbl_ptrs[0]->quantval, info.quant_tbl_ptrs[0]->quantval + 64},
        {info.quant_tbl_ptrs[1]->quantval, info.quant_tbl_ptrs[1]->quantval + 64}};
    jpeg_destroy_compress(&info);
    return tables;
}
