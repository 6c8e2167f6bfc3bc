/*
 * Turns libjpeg's errors, and the warnings not listed as harmless, into a longjmp back to the
 * running Guarded call, which then returns false.
 */
#include "JpegErrors.h"

namespace jpegcodec {

namespace {

[[noreturn]] void ExitWithError(j_common_ptr info) {
    // pub is the first member, so libjpeg's pointer to it also points to the whole ErrorManager.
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
    // Levels of 0 and above are trace messages; warnings come with level -1.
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

}  // namespace

void InstallErrorManager(ErrorManager& errors) {
    // The defaults must come first, as they would overwrite the handlers below; format_message
    // stays libjpeg's own.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitWithError;
    errors.pub.emit_message = EmitMessage;
    errors.pub.output_message = OutputMessage;
}

}  // namespace jpegcodec
