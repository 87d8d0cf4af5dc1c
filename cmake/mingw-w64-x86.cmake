# Toolchain file: 32-bit Windows with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/x86-floating-point.cmake)
set(CMAKE_C_FLAGS_INIT ${X86_FLOATING_POINT_FLAGS})
set(CMAKE_CXX_FLAGS_INIT ${X86_FLOATING_POINT_FLAGS})
