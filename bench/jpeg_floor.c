/* The entropy-decoding floor of a JPEG file on this libjpeg-turbo: a baseline file has every row
 * but the last skipped (each block Huffman-decoded, almost none transformed); a progressive one has
 * its coefficients read. No program that shows the picture can read it faster.
 *   jpeg_floor IN.jpg */
// clang-format off
#include <stdio.h>
#include <jpeglib.h>  /* needs stdio.h first */
// clang-format on

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fputs("usage: jpeg_floor IN.jpg\n", stderr);
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    struct jpeg_decompress_struct info;
    struct jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (jpeg_has_multiple_scans(&info)) {
        jpeg_read_coefficients(&info);
    } else {
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        JSAMPLE row[info.output_width * info.output_components];
        JSAMPROW rows[1] = {row};
        jpeg_skip_scanlines(&info, info.output_height - 1);
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    return 0;
}
