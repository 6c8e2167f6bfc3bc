# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads variant).
# The Windows SDK folder (Qt, libjpeg-turbo, libxml2, libxslt) is taken from VELMORA_WINDOWS_SDK,
# given on the command line or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)

if(NOT VELMORA_WINDOWS_SDK AND DEFINED ENV{VELMORA_WINDOWS_SDK})
  set(VELMORA_WINDOWS_SDK "$ENV{VELMORA_WINDOWS_SDK}")
endif()
set(VELMORA_WINDOWS_SDK "${VELMORA_WINDOWS_SDK}" CACHE PATH "Folder of the cross-built Windows libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE})
if(VELMORA_WINDOWS_SDK)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_SDK}")
endif()
# Build tools come from the build machine; libraries, headers and packages only from Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
