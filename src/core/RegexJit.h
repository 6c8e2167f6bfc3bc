#pragma once

#include <QtGlobal>

// Called first thing in main(), before any regular expression is compiled.
// With MinGW-w64, a thread's thread_local destructors run after its emulated TLS is gone. Qt keeps
// each thread's PCRE2 JIT stack in such a variable, so every worker thread that has matched a
// regular expression through the JIT crashes as it ends (ewz's readers do, on the library's error
// messages). Without the JIT no such stack is made; the few expressions used here are small.
inline void AvoidRegexJitWhereThreadsCannotEndWithIt() {
#if defined(Q_OS_WIN) && defined(Q_CC_GNU)
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
}
