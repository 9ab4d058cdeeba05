# Builds the Debian package, unpacks it, checks what it holds and says, and
# runs the packaged programs. The package and its unpacked files stay in the
# build folder for the other checks (package_checks.cmake).
#
# cmake -DCPACK=... -DDPKG_DEB=... -DAPPSTREAMCLI=... -DDPKG_PARSECHANGELOG=...
#       -DBUILD_DIR=... -DVERSION=... -DRELEASE_DATE=YYYY-MM-DD -DMAN_PAGES=ON|OFF
#       -DMAINTAINER=... -DHOMEPAGE=... -P package_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)
skip_unless_build_is_writable()
file(REMOVE_RECURSE ${package_dir})

# The package, in a folder of its own rather than among the build's files.
run(ignored ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${package_dir}/out)
built_package(debs)
get_filename_component(deb_name ${debs} NAME)
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
expect_equal("package file" "${deb_name}" "plim_${VERSION}_${arch}.deb")

# Who publishes it, as the build was told.
run(maintainer ${DPKG_DEB} --field ${debs} Maintainer)
expect_equal("Maintainer" "${maintainer}" "${MAINTAINER}\n")
run(homepage ${DPKG_DEB} --field ${debs} Homepage)
string(STRIP "${homepage}" homepage)
expect_equal("Homepage" "${homepage}" "${HOMEPAGE}")

# Depends: the shared libraries that the programs link, as shlibdeps finds
# them, and a Japanese font; what else Qt loads at run time is recommended.
run(depends ${DPKG_DEB} --field ${debs} Depends)
expect_contains("Depends" "${depends}" "libqt6widgets6")
string(STRIP "${depends}" depends)
string(REPLACE ", " ";" depends "${depends}")
list(REMOVE_ITEM depends "fonts-ipafont-gothic | fonts-japanese-gothic")
foreach(dependency ${depends})
  if(NOT dependency MATCHES "^lib")
    fail("Depends names a package that is neither a shared library nor the font: ${dependency}")
  endif()
endforeach()
run(all_depends ${DPKG_DEB} --field ${debs} Depends)
expect_contains("Depends" "${all_depends}" "fonts-ipafont-gothic | fonts-japanese-gothic")
run(recommends ${DPKG_DEB} --field ${debs} Recommends)
expect_equal("Recommends" "${recommends}" "qt6-wayland, qt6-translations-l10n\n")

# What it installs, and nothing else.
run(ignored ${DPKG_DEB} -x ${debs} ${package_dir}/root)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${package_dir}/root ${package_dir}/root/*)
list(SORT files)
set(expected usr/bin/plim usr/bin/plim-dump usr/share/applications/io.github.plim.Plim.desktop
             usr/share/doc/plim/changelog.gz usr/share/doc/plim/copyright
             usr/share/icons/hicolor/scalable/apps/io.github.plim.Plim.svg
             usr/share/metainfo/io.github.plim.Plim.metainfo.xml)
if(MAN_PAGES)
  list(APPEND expected usr/share/man/man1/plim.1.gz usr/share/man/man1/plim-dump.1.gz
                       usr/share/man/ja/man1/plim.1.gz usr/share/man/ja/man1/plim-dump.1.gz)
endif()
foreach(language ${LANGUAGES})
  list(APPEND expected usr/share/locale/${language}/LC_MESSAGES/plim.mo)
endforeach()
list(SORT expected)
expect_equal("files" "${files}" "${expected}")
# The changelog's latest entry is this version's, dated the day it was released.
execute_process(COMMAND gzip -d -c ${package_dir}/root/usr/share/doc/plim/changelog.gz
                OUTPUT_FILE ${package_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
run(version ${DPKG_PARSECHANGELOG} -l ${package_dir}/changelog -S Version)
expect_equal("changelog version" "${version}" "${VERSION}\n")
run(timestamp ${DPKG_PARSECHANGELOG} -l ${package_dir}/changelog -S Timestamp)
string(STRIP "${timestamp}" timestamp)
run(day date -u -d @${timestamp} +%F)
expect_equal("changelog date" "${day}" "${RELEASE_DATE}\n")

# The metainfo finds its desktop entry and icon in the installed tree.
run(ignored ${APPSTREAMCLI} validate-tree --no-net ${package_dir}/root)

# The packaged programs run, without a display.
set(no_display env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
run(version ${no_display} ${package_dir}/root/usr/bin/plim --version)
expect_equal("plim --version" "${version}" "Plim ${VERSION}\n")
run(version ${no_display} ${package_dir}/root/usr/bin/plim-dump --version)
expect_equal("plim-dump --version" "${version}" "plim-dump ${VERSION}\n")

# Wherever the package's tree is, its programs find their catalogs beside
# them (../share/locale): in Japanese under a Japanese locale, made here if
# the system has none.
list(FIND LANGUAGES ja japanese)
if(japanese GREATER -1)
  find_program(LOCALEDEF localedef)
  set(locale_dir ${package_dir}/locale)
  if(LOCALEDEF)
    execute_process(COMMAND ${LOCALEDEF} -i ja_JP -f UTF-8 ${locale_dir}/ja_JP.UTF-8
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(EXISTS ${locale_dir}/ja_JP.UTF-8/LC_CTYPE)
    foreach(program plim plim-dump)
      execute_process(COMMAND env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ja_JP.UTF-8
                              LOCPATH=${locale_dir} ${no_display}
                              ${package_dir}/root/usr/bin/${program} --bogus
                      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
      if(NOT status EQUAL 2 OR NOT said MATCHES "使い方: ")
        fail("${program} --bogus under ja_JP.UTF-8, from the package's tree: ${status}\n${said}")
      endif()
    endforeach()
  else()
    message(STATUS "No ja_JP.UTF-8 locale could be made (localedef): the languages left unchecked")
  endif()
endif()

