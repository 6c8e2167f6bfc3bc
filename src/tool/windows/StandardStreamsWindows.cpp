#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "StandardStreams.h"

void PrepareStandardStreams() {
    ::SetConsoleOutputCP(CP_UTF8);
    // Standard input stays in text mode: a line typed or piped with CR LF reads as one line.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The C runtime buffers stderr when it is a pipe; unbuffered, its lines keep their place among
    // those of stdout.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}
