#pragma once
// What the POSIX halves of SafeFiles.h and WorkingFolder.h share: the reasons of errno values and
// a descriptor that closes itself.

#include <unistd.h>

#include <QString>

enum class FileAction { Read, Write };

// The Russian reason for an errno value; a missing path reads differently when writing.
QString ErrnoReason(int error, FileAction action);

// RAII for a POSIX descriptor.
struct Descriptor {
    int fd = -1;

    Descriptor() = default;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};
