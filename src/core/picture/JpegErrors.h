#pragma once
// libjpeg's error handling for the codec: errors and harmful warnings jump back to the guarded
// call that made them, instead of libjpeg's default exit().

#include <csetjmp>

#include "JpegLib.h"

namespace jpegcodec {

// Set as the error code when a file has more scans than kMaxScans.
inline constexpr int kTooManyScans = -1;
// Real progressive files have about ten scans; thousands of tiny ones only burn time.
inline constexpr int kMaxScans = 500;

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

void InstallErrorManager(ErrorManager& errors);

// Runs libjpeg calls so that an error lands back here. The jump skips the frames of the call, so
// no object with a destructor may be alive in them when libjpeg is called: whatever needs one
// (a buffer, a string) is made before the guard and only used inside it.
template <typename Call>
bool Guarded(ErrorManager& errors, Call&& call) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    call();
    return true;
}

}  // namespace jpegcodec
