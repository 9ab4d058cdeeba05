# Cross-building the Windows programs on Debian with MinGW-w64 (the posix
# thread model, for std::thread): cmake -DCMAKE_TOOLCHAIN_FILE=<this file>.
# The programs link libgcc and libstdc++ statically, so that they need only
# Windows' own DLLs. ./scripts/test --windows runs the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 and later; UTF-16 entry points (wmain, wWinMain).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
# GCC does not align the stack for 32-byte AVX values on Windows: the
# assembler turns the aligned moves it emits into unaligned ones.
add_compile_options(-Wa,-muse-unaligned-vector-move)
add_link_options(-static)

# Tests and other programs that the build runs, under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
