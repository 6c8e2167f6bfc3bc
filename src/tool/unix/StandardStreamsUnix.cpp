#include "StandardStreams.h"

void PrepareStandardStreams() {
    // The streams already pass bytes through, and terminals expect UTF-8.
}
