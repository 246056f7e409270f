# Cross build for the gateway board: 32-bit little-endian MIPS running Debian.
#
# Compiler: Debian's cross compiler (g++-mipsel-linux-gnu).
# Libraries: Debian's mipsel packages of the dependencies, unpacked into a
# sysroot by scripts/install-deps.sh --target mipsel (default
# /opt/gateway-mipsel-sysroot; another one through -DGW_MIPSEL_SYSROOT=... or
# the environment variable of the same name).
# Programs built here run on the build machine under qemu-user with that
# sysroot as their root, which is how ctest runs the unit tests. qemu raises
# SIGBUS on an unaligned access, as the board does.
#
#   cmake -S . -B build/mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mipsel.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(GW_MIPSEL_TRIPLE mipsel-linux-gnu)
set(CMAKE_C_COMPILER ${GW_MIPSEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GW_MIPSEL_TRIPLE}-g++)

# The board's C library has 64-bit time_t and off_t on this 32-bit processor
# (long and pointers stay 32 bits); Debian's mipsel C library gives the same
# only when asked, so ask: times after 2038 and large files behave here as
# they do on the board.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

# MIPS32 has no 64-bit atomic instructions: std::atomic of a 64-bit number
# (a time stamp, a counter) becomes a call into libatomic.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

if(NOT GW_MIPSEL_SYSROOT)
  if(DEFINED ENV{GW_MIPSEL_SYSROOT})
    set(GW_MIPSEL_SYSROOT "$ENV{GW_MIPSEL_SYSROOT}")
  else()
    set(GW_MIPSEL_SYSROOT /opt/gateway-mipsel-sysroot)
  endif()
endif()
if(NOT EXISTS "${GW_MIPSEL_SYSROOT}/usr/lib/${GW_MIPSEL_TRIPLE}/pkgconfig/libmosquitto.pc")
  message(FATAL_ERROR
    "No mipsel sysroot at ${GW_MIPSEL_SYSROOT}: run scripts/install-deps.sh --target mipsel")
endif()
# try_compile() projects read this file again: hand them the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GW_MIPSEL_SYSROOT)

set(CMAKE_SYSROOT "${GW_MIPSEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${GW_MIPSEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (the build machine's) reads only the sysroot's .pc files and
# prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR}
  "${GW_MIPSEL_SYSROOT}/usr/lib/${GW_MIPSEL_TRIPLE}/pkgconfig:${GW_MIPSEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${GW_MIPSEL_SYSROOT}")

# ctest and gtest_discover_tests run the target's programs through this.
find_program(GW_QEMU_MIPSEL qemu-mipsel)
if(GW_QEMU_MIPSEL)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${GW_QEMU_MIPSEL};-L;${GW_MIPSEL_SYSROOT}")
endif()
