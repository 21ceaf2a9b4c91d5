# Cross-builds for 32-bit ARM Linux (hard-float ABI) with the Debian toolchain
# (g++-arm-linux-gnueabihf) and GoogleTest of that architecture (dpkg --add-architecture
# armhf; libgtest-dev:armhf). The tests run under qemu-arm (qemu-user), which CMake starts
# for every program it runs, so the machine needs no binfmt registration:
#   cmake --workflow --preset armhf
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZORO_CROSS_TRIPLE arm-linux-gnueabihf)
find_program(CMAKE_C_COMPILER NAMES ${ZORO_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZORO_CROSS_TRIPLE}-g++ REQUIRED)

# The toolchain's own libraries lie in /usr/<triple>, those of Debian's foreign-architecture
# packages in /usr/lib/<triple>.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZORO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ZORO_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator (qemu-user) finds the target's loader and C library under -L.
find_program(ZORO_QEMU NAMES qemu-arm qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORO_QEMU} -L /usr/${ZORO_CROSS_TRIPLE})
