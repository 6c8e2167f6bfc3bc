#pragma once

#include <QIODevice>
#include <QtGlobal>

// What decoding a JPEG stream would cost, read from its markers before anything is decoded. A
// sequential Huffman-coded picture needs data for every block it decodes, so its cost follows the
// file's size and is not measured. In a progressive or arithmetic-coded picture a few bytes can
// make a scan over the whole picture, so there every scan counts.
struct JpegCost {
    int scans = 0;
    // The coefficients of the blocks that each scan covers, summed over the scans.
    qint64 coefficients = 0;
};

// Reads the stream on device from its start and puts the device back where it was. A stream that
// cannot be followed is measured as far as it can be; the decoder reports what is wrong with it.
JpegCost MeasureJpegCost(QIODevice& device);
