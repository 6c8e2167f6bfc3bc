#pragma once
// libjpeg's public headers, in the order they need: jpeglib.h uses FILE and size_t without
// including their headers. Only the picture codec's own files include this.

#include <cstddef>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
