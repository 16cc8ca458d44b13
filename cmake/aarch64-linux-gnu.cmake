# Cross-compiles Tesselink for 64-bit Arm Linux with Debian's cross
# compilers (g++-aarch64-linux-gnu) and runs what it builds under qemu's
# user-mode emulator (qemu-user-static), so the tests of an arm64 build run
# on an x86-64 machine. The libraries come from Debian's multiarch packages
# for arm64 (libncurses-dev:arm64, libsqlite3-dev:arm64, libgtest-dev:arm64,
# libgmock-dev:arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# -L gives the emulator the cross C library's root, where it finds the arm64
# dynamic loader. The loader and the C library must come from the same
# package: with libc6:arm64 installed through multiarch the loader would
# otherwise take /lib/aarch64-linux-gnu/libc.so.6, a different build than
# itself, and fork() never returns in the child. LD_LIBRARY_PATH (set for
# the emulated program only, by -E) puts the cross C and C++ libraries
# first; ncursesw still comes from the multiarch directory.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu
    -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)

# Headers, libraries and CMake package files only from the arm64 roots;
# programs (pkg-config, the code generators) from the machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the arm64 .pc files (ncursesw.pc, sqlite3.pc).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
