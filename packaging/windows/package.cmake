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

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME Plim)
set(CPACK_PACKAGE_VENDOR "The Plim developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plim, a hex viewer with a Japanese user interface")
set(CPACK_PACKAGE_FILE_NAME Plim-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Plim)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The values reach the installer's script as they are written here, without
# a second round of CMake's escapes.
set(CPACK_VERBATIM_VARIABLES ON)

# The installer: for all users, in Program Files (64-bit), the programs in
# the installation folder itself. A second installation first removes the
# one before it.
set(CPACK_NSIS_PACKAGE_NAME Plim)
set(CPACK_NSIS_DISPLAY_NAME Plim)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Plim)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit Unicode installer, like the programs it installs: it runs where
# they run (and under Debian's 64-bit Wine, which runs no 32-bit program),
# and its Japanese pages are Unicode text.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(plim_nsis ${CMAKE_CURRENT_LIST_DIR})
if(TARGET plim)
  set(CPACK_PACKAGE_EXECUTABLES plim Plim)  # the Start menu entry
  set(CPACK_NSIS_INSTALLED_ICON_NAME plim.exe)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include \"${plim_nsis}/open_with.nsh\"")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include \"${plim_nsis}/open_with_removed.nsh\"")
endif()
# After the uninstaller has deleted Software\<vendor>\Plim, which holds the
# Start menu folder's name: its vendor's key too, when nothing else is in it.
# (The uninstaller has no later place for its own commands.)
set(CPACK_NSIS_DELETE_ICONS_EXTRA "DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")

set(CPACK_GENERATOR NSIS ZIP)
include(CPack)
