# Plim for Windows as a user gets it, from the build folder:
#
#   cpack -G NSIS   Plim-<version>-win64.exe, an installer: Program Files\Plim,
#                   a Start menu entry, "Open with" for any file, and an
#                   uninstaller that takes all of it away again
#   cpack -G ZIP    Plim-<version>-win64.zip: the programs, the README and the
#                   licence in one folder, to run from wherever it is unpacked
#
# The window, plim.exe, is packaged where its target exists (win32/); its
# Start menu entry and its "Open with" registration come with it.
# tests/win32/installer_test.sh installs the installer under Wine, runs the
# installed programs and uninstalls it again.

# Text files as Windows keeps them, with CR LF line ends: a short README of
# its own, in Japanese and English; the licence; and the licence as the
# installer shows it, each paragraph one line, for its page to wrap once.
function(plim_windows_text output input)
  file(READ ${input} text)
  string(CONFIGURE "${text}" text @ONLY)
  if(ARGN STREQUAL "UNWRAPPED")
    string(REPLACE "\n\n" "@PLIM_PARAGRAPH@" text "${text}")
    string(REPLACE "\n" " " text "${text}")
    string(REPLACE "@PLIM_PARAGRAPH@" "\n\n" text "${text}")
    string(STRIP "${text}" text)
    string(APPEND text "\n")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
set(plim_texts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts)
plim_windows_text(${plim_texts}/README.txt ${CMAKE_CURRENT_LIST_DIR}/README.txt)
plim_windows_text(${plim_texts}/LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE)
plim_windows_text(${plim_texts}/licence-page.txt ${PROJECT_SOURCE_DIR}/LICENSE UNWRAPPED)
install(FILES ${plim_texts}/README.txt ${plim_texts}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME Plim)
set(CPACK_PACKAGE_VENDOR "The Plim developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plim, a hex viewer with a Japanese user interface")
set(CPACK_PACKAGE_FILE_NAME Plim-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Plim)
set(CPACK_RESOURCE_FILE_LICENSE ${plim_texts}/licence-page.txt)
set(CPACK_STRIP_FILES ON)
# The values reach the installer's script as they are written here, without
# a second round of CMake's escapes.
set(CPACK_VERBATIM_VARIABLES ON)

# The installer: for all users, in Program Files (64-bit), the programs in
# the installation folder itself, written from packaging/windows/'s own
# NSIS.template.in (CPack takes the template from CMAKE_MODULE_PATH). A second
# installation first removes the one before it.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_PACKAGE_NAME Plim)
set(CPACK_NSIS_DISPLAY_NAME Plim)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Plim)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit Unicode installer, like the programs it installs: it runs where
# they run (and under Debian's 64-bit Wine, which runs no 32-bit program),
# and its Japanese pages are Unicode text.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(plim_nsis ${CMAKE_CURRENT_LIST_DIR})
if(TARGET plim)
  # The window: its Start menu entry, its icon (the installer's too), the
  # finish page's "Plim を起動", and "Open with".
  string(APPEND CPACK_NSIS_DEFINES "\n!define PLIM_PROGRAM plim.exe")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/win32/plim.ico)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include \"${plim_nsis}/open_with.nsh\"")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include \"${plim_nsis}/open_with_removed.nsh\"")
endif()

set(CPACK_GENERATOR NSIS ZIP)
include(CPack)
