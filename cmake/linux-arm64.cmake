# Toolchain file: the engine and the command for 64-bit ARM Linux (Debian's
# g++-aarch64-linux-gnu), run on an x86-64 machine under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
