# Toolchain file: the engine and the command for 32-bit x86 Linux (Debian's g++-multilib),
# run on a 64-bit kernel under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/x86-floating-point.cmake)
set(CMAKE_C_FLAGS_INIT "-m32 ${X86_FLOATING_POINT_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-m32 ${X86_FLOATING_POINT_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
