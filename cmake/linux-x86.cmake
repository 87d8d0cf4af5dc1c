# Toolchain file: the engine and the command for 32-bit x86 Linux (Debian's
# g++-i686-linux-gnu, which installs beside the ARM64 cross compiler where g++-multilib
# cannot), run on a 64-bit kernel under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
include(${CMAKE_CURRENT_LIST_DIR}/x86-floating-point.cmake)
set(CMAKE_C_FLAGS_INIT ${X86_FLOATING_POINT_FLAGS})
set(CMAKE_CXX_FLAGS_INIT ${X86_FLOATING_POINT_FLAGS})
