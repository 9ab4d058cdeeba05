# The Windows build, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# the same listing engine, save routine and commands as on Linux, under a
# window of the Win32 API (win32/), since Debian has no Qt for Windows.
# ./scripts/test --windows builds it into build-windows/ and runs its tests
# under Wine.

# What Windows itself offers against exploits: address space layout
# randomisation (64-bit), no execution of data, and the stack protector.
add_compile_options("$<$<CONFIG:Release>:-fstack-protector-strong>")
add_link_options(LINKER:--dynamicbase,--nxcompat,--high-entropy-va
                 "$<$<CONFIG:Release>:-fstack-protector-strong>")

# The programs go straight into the installation folder, beside the README
# and the licence, as Windows programs keep them; the zip runs from wherever
# it is unpacked (a USB stick).
set(CMAKE_INSTALL_BINDIR .)

enable_language(RC)
include(cmake/windows_resources.cmake)

add_subdirectory(system)
add_subdirectory(po)  # the messages in other languages, built into plim-dump.exe
add_subdirectory(listing)
add_subdirectory(save)
add_subdirectory(app)
add_subdirectory(textbox)
add_subdirectory(dump)
add_subdirectory(win32)

if(BUILD_TESTING)
  # GoogleTest from Debian's sources (the googletest package), built here for
  # Windows (it names its targets GTest::gtest and GTest::gtest_main too);
  # gtest_discover_tests runs the programs under Wine to list them.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  add_subdirectory(tests/win32)
endif()

# The installer (cpack -G NSIS) and the zip (cpack -G ZIP): packaging/windows/.
include(${PROJECT_SOURCE_DIR}/packaging/windows/package.cmake)
