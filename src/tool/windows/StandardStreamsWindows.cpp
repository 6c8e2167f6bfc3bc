#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "StandardStreams.h"

namespace {

enum class Sink { Console, File, Pipe };

struct Stream {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Sink sink = Sink::Pipe;
    bool virtualTerminal = false;
    bool begun = false;  // a file: whether its first write (and byte-order mark) is done
    QString unfinished;  // a console: the text after the last line end, not written yet
};

Stream g_streams[2];  // standard output, standard error
std::mutex g_mutex;   // lines of several threads stay whole

Stream& StreamOf(std::FILE* stream) {
    return stream == stderr ? g_streams[1] : g_streams[0];
}

void Describe(Stream& stream, DWORD which) {
    stream.handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (::GetConsoleMode(stream.handle, &mode)) {
        stream.sink = Sink::Console;
        stream.virtualTerminal = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    } else if (::GetFileType(stream.handle) == FILE_TYPE_DISK) {
        stream.sink = Sink::File;
    }
}

void WriteToConsole(HANDLE console, const QString& text) {
    const auto* next = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // Pieces of a bounded size, never ending between the two halves of a surrogate pair.
        DWORD piece = DWORD(std::min<qsizetype>(left, 8192));
        if (piece < left && QChar::isHighSurrogate(char16_t(next[piece - 1]))) {
            --piece;
        }
        DWORD written = 0;
        if (!::WriteConsoleW(console, next, piece, &written, nullptr) || written == 0) {
            return;
        }
        next += written;
        left -= qsizetype(written);
    }
}

// A file gets UTF-16 with CR LF, the byte-order mark first when the file is new (not when the
// output is appended to a file, or when the other stream has already begun the same file).
void WriteToFile(Stream& stream, std::FILE* file, const QString& text) {
    QByteArray bytes;
    if (!stream.begun) {
        stream.begun = true;
        LARGE_INTEGER position{};
        if (::SetFilePointerEx(stream.handle, LARGE_INTEGER{}, &position, FILE_CURRENT) &&
            position.QuadPart == 0) {
            bytes = QByteArrayLiteral("\xFF\xFE");
        }
    }
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    bytes.append(reinterpret_cast<const char*>(lines.utf16()), lines.size() * 2);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    // Both streams may share the file: each write reaches it in the order the lines were printed.
    std::fflush(file);
}

void WriteUnfinished(Stream& stream) {
    if (!stream.unfinished.isEmpty()) {
        WriteToConsole(stream.handle, stream.unfinished);
        stream.unfinished.clear();
    }
}

void WriteUnfinishedLines() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (Stream& stream : g_streams) {
        WriteUnfinished(stream);
    }
}

}  // namespace

void PrepareStandardStreams() {
    // The console's code page is left as the user has it: text reaches a console as UTF-16.
    Describe(g_streams[0], STD_OUTPUT_HANDLE);
    Describe(g_streams[1], STD_ERROR_HANDLE);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Standard input is read in binary: a UTF-16 file holds bytes 0x1A, which text mode reads as
    // its end; the readers drop the CR of CR LF themselves.
    _setmode(_fileno(stdin), _O_BINARY);
    // The C runtime buffers stderr when it is a pipe; unbuffered, its lines keep their place among
    // those of stdout.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::atexit(&WriteUnfinishedLines);
}

void Print(std::FILE* stream, const QString& text) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    Stream& target = StreamOf(stream);
    switch (target.sink) {
        case Sink::Console: {
            target.unfinished += text;
            const qsizetype lineEnd = target.unfinished.lastIndexOf(QLatin1Char('\n'));
            if (lineEnd >= 0) {
                WriteToConsole(target.handle, target.unfinished.left(lineEnd + 1));
                target.unfinished.remove(0, lineEnd + 1);
            }
            break;
        }
        case Sink::File:
            WriteToFile(target, stream, text);
            break;
        case Sink::Pipe: {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
            break;
        }
    }
}

void PrintMachineLines(std::FILE* stream, const QByteArray& utf8) {
    if (StreamOf(stream).sink == Sink::Console) {
        Print(stream, QString::fromUtf8(utf8));
        return;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stream);
}

void FlushStream(std::FILE* stream) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    WriteUnfinished(StreamOf(stream));
    std::fflush(stream);
}

LineRedraw LineRedrawOf(std::FILE* stream) {
    const Stream& target = StreamOf(stream);
    if (target.sink != Sink::Console) {
        return LineRedraw::None;
    }
    return target.virtualTerminal ? LineRedraw::Escapes : LineRedraw::CarriageReturns;
}
