# Builds the Debian package, unpacks it into a temporary folder and runs the
# packaged programs from there.
#
# cmake -DCPACK=... -DDPKG_DEB=... -DAPPSTREAMCLI=... -DDPKG_PARSECHANGELOG=...
#       -DBUILD_DIR=... -DVERSION=... -DRELEASE_DATE=YYYY-MM-DD -DMAN_PAGES=ON|OFF
#       -P package_test.cmake

# Ends the test as failed, leaving no temporary folder behind.
function(fail message)
  if(tmp)
    file(REMOVE_RECURSE ${tmp})
  endif()
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; fails the test, with its output, unless it succeeds.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    fail("${command}: ${status}\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    fail("${what}:\n  got      '${actual}'\n  expected '${expected}'")
  endif()
endfunction()

function(expect_contains what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    fail("${what} lacks '${part}':\n${text}")
  endif()
endfunction()

# Installing for the package writes install_manifest.txt into the build
# folder, whatever the package's own folder: a user who may not write there
# (the suite's unprivileged pass over a build of root's) cannot build it.
execute_process(COMMAND test -w ${BUILD_DIR} RESULT_VARIABLE not_writable)
if(NOT not_writable AND EXISTS ${BUILD_DIR}/install_manifest.txt)
  execute_process(COMMAND test -w ${BUILD_DIR}/install_manifest.txt RESULT_VARIABLE not_writable)
endif()
if(not_writable)
  message("SKIPPED: the build folder is not writable by this user")
  return()
endif()

run(tmp mktemp -d --tmpdir plim-package-test.XXXXXX)
string(STRIP "${tmp}" tmp)

# The package, built beside the build folder's own files rather than among them.
run(ignored ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${tmp}/out)
file(GLOB debs ${tmp}/out/*.deb)
list(LENGTH debs count)
expect_equal("packages built" "${count}" 1)
get_filename_component(deb_name ${debs} NAME)
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
expect_equal("package file" "${deb_name}" "plim_${VERSION}_${arch}.deb")

run(depends ${DPKG_DEB} --field ${debs} Depends)
foreach(needed "libqt6widgets6" "libqt6core6" "libc6"
               "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic" "qt6-qpa-plugins"
               "qt6-wayland")
  expect_contains("Depends" "${depends}" "${needed}")
endforeach()
run(recommends ${DPKG_DEB} --field ${debs} Recommends)
expect_equal("Recommends" "${recommends}" "qt6-translations-l10n\n")

# What it installs, and nothing else.
run(ignored ${DPKG_DEB} -x ${debs} ${tmp}/root)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tmp}/root ${tmp}/root/*)
list(SORT files)
set(expected usr/bin/plim usr/bin/plim-dump usr/share/applications/io.github.plim.Plim.desktop
             usr/share/doc/plim/changelog.gz usr/share/doc/plim/copyright
             usr/share/icons/hicolor/scalable/apps/io.github.plim.Plim.svg
             usr/share/metainfo/io.github.plim.Plim.metainfo.xml)
if(MAN_PAGES)
  list(APPEND expected usr/share/man/man1/plim.1.gz usr/share/man/man1/plim-dump.1.gz
                       usr/share/man/ja/man1/plim.1.gz usr/share/man/ja/man1/plim-dump.1.gz)
endif()
list(SORT expected)
expect_equal("files" "${files}" "${expected}")
# The changelog's latest entry is this version's, dated the day it was released.
run(ignored gzip -d -k ${tmp}/root/usr/share/doc/plim/changelog.gz)
run(version ${DPKG_PARSECHANGELOG} -l ${tmp}/root/usr/share/doc/plim/changelog -S Version)
expect_equal("changelog version" "${version}" "${VERSION}\n")
run(timestamp ${DPKG_PARSECHANGELOG} -l ${tmp}/root/usr/share/doc/plim/changelog -S Timestamp)
string(STRIP "${timestamp}" timestamp)
run(day date -u -d @${timestamp} +%F)
expect_equal("changelog date" "${day}" "${RELEASE_DATE}\n")

# The metainfo finds its desktop entry and icon in the installed tree.
run(ignored ${APPSTREAMCLI} validate-tree --no-net ${tmp}/root)

# The packaged programs run, without a display.
set(no_display env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
run(version ${no_display} ${tmp}/root/usr/bin/plim --version)
expect_equal("plim --version" "${version}" "Plim ${VERSION}\n")
run(version ${no_display} ${tmp}/root/usr/bin/plim-dump --version)
expect_equal("plim-dump --version" "${version}" "plim-dump ${VERSION}\n")

file(REMOVE_RECURSE ${tmp})
