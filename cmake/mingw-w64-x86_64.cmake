# Cross-builds the Windows DLL with the Debian mingw-w64 toolchain (g++-mingw-w64-x86-64;
# mingw-w64-tools for widl):
#   cmake -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

include(${CMAKE_CURRENT_LIST_DIR}/RequireProgram.cmake)
set(ZORO_MINGW_TRIPLE x86_64-w64-mingw32)
zoro_require_program(CMAKE_C_COMPILER ${ZORO_MINGW_TRIPLE}-gcc gcc-mingw-w64-x86-64)
zoro_require_program(CMAKE_CXX_COMPILER ${ZORO_MINGW_TRIPLE}-g++ g++-mingw-w64-x86-64)
zoro_require_program(CMAKE_RC_COMPILER ${ZORO_MINGW_TRIPLE}-windres binutils-mingw-w64-x86-64)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The DLL and the programs carry their C and C++ runtimes, so they run without the
# toolchain's own DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
