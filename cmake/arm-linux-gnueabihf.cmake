# Cross-builds for 32-bit ARM Linux (hard-float ABI) with g++-arm-linux-gnueabihf and
# GoogleTest of that architecture (dpkg --add-architecture armhf; libgtest-dev:armhf and
# libgmock-dev:armhf); the tests run under qemu-arm (qemu-user):
#   cmake --workflow --preset armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZORO_CROSS_TRIPLE arm-linux-gnueabihf)
set(ZORO_DEBIAN_ARCH armhf)
set(ZORO_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
