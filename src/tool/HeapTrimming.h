#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The reading threads free a passport's buffers as soon as it is checked. glibc hands the free
// top of each thread's heap back to the system at once, and every hand-back makes all cores that
// run the program flush their address caches: over 10,000 passports on 15 cores that took more
// time than reading them (madvise, 20 s of system time in a one-second run). Freed memory is
// kept for the next passports instead, up to 64 MB a heap, and blocks under 4 MB come from the
// heaps rather than from mappings of their own, which are unmapped the same way.
inline void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}
