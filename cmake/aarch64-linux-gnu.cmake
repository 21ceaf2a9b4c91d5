# Cross-builds for 64-bit ARM Linux with g++-aarch64-linux-gnu and GoogleTest of that
# architecture (dpkg --add-architecture arm64; libgtest-dev:arm64 and libgmock-dev:arm64);
# the tests run under qemu-aarch64 (qemu-user):
#   cmake --workflow --preset arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZORO_CROSS_TRIPLE aarch64-linux-gnu)
set(ZORO_DEBIAN_ARCH arm64)
set(ZORO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
