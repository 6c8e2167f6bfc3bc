/*
 * Writes text to the C streams as UTF-8 bytes, with no translation of line ends.
 */
#include <unistd.h>

#include "StandardStreams.h"

void PrepareStandardStreams() {
    // The streams already pass bytes through, and terminals expect UTF-8.
}

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

void PrintMachineLines(std::FILE* stream, const QByteArray& utf8) {
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stream);
}

void FlushStream(std::FILE* stream) {
    std::fflush(stream);
}

// Only a terminal gets escapes; in a file or pipe they would be stray bytes among the text.
LineRedraw LineRedrawOf(std::FILE* stream) {
    return isatty(fileno(stream)) == 1 ? LineRedraw::Escapes : LineRedraw::None;
}
