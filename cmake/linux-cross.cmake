# The common part of the toolchain files for Linux on other processors: Debian's cross
# compiler for ZORO_CROSS_TRIPLE, libraries of Debian's packages for that architecture
# (dpkg --add-architecture), and the qemu-user emulator ZORO_QEMU_NAME, which CMake starts
# for every program it runs, so the machine needs no binfmt registration.
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/RequireProgram.cmake)

zoro_require_program(CMAKE_C_COMPILER ${ZORO_CROSS_TRIPLE}-gcc gcc-${ZORO_CROSS_TRIPLE})
zoro_require_program(CMAKE_CXX_COMPILER ${ZORO_CROSS_TRIPLE}-g++ g++-${ZORO_CROSS_TRIPLE})

# The toolchain's own libraries lie in /usr/<triple>, those of the foreign-architecture
# packages in /usr/lib/<triple>.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZORO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ZORO_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the target's loader under -L. The loader's built-in folders
# (/lib/<triple>) are looked up in that root first and then on the host, where the
# architecture's own libc6 may lie, a different build from the toolchain's; one process
# mixing the two crashes in its first thread. LD_LIBRARY_PATH puts the toolchain's libraries
# first, so every program, and every program it starts, uses one C library.
zoro_require_program(ZORO_QEMU ${ZORO_QEMU_NAME} qemu-user ${ZORO_QEMU_NAME}-static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORO_QEMU} -L /usr/${ZORO_CROSS_TRIPLE}
    -E LD_LIBRARY_PATH=/usr/${ZORO_CROSS_TRIPLE}/lib)
