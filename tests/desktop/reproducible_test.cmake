# Two builds of one source give the same package: the source is built again
# in a temporary folder, with the build folder's compiler and settings, and
# packed; the package must be byte for byte the one that the package test
# built. The second build folder has another path, so that no path of a
# build can hide in the package either.
#
# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       -DBUILD_TYPE=... -DCXX_FLAGS=... -DLINKER_FLAGS=... -DCPACK=... -DDPKG_DEB=...
#       -P reproducible_test.cmake
#
# JOBS in the environment says how many compile jobs to run (default 2).
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)
skip_unless_build_is_writable()
built_package(first)

run(tmp mktemp -d --tmpdir plim-reproducible-test.XXXXXX)
string(STRIP "${tmp}" tmp)
set(jobs 2)
if("$ENV{JOBS}" MATCHES "^[1-9][0-9]*$")
  set(jobs $ENV{JOBS})
endif()
run(ignored ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tmp}/build -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
            "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(ignored ${CMAKE_COMMAND} --build ${tmp}/build --parallel ${jobs})
run(ignored ${CPACK} -G DEB --config ${tmp}/build/CPackConfig.cmake -B ${tmp}/out)
file(GLOB second ${tmp}/out/*.deb)

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
                RESULT_VARIABLE differ)
if(differ)
  # Which of the package's files differ, to start looking from.
  foreach(name first second)
    run(ignored ${DPKG_DEB} --raw-extract ${${name}} ${tmp}/${name})
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tmp}/first ${tmp}/first/*)
  set(different "")
  foreach(file ${files})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${tmp}/first/${file}
                            ${tmp}/second/${file} RESULT_VARIABLE file_differs)
    if(file_differs)
      string(APPEND different "\n  ${file}")
    endif()
  endforeach()
  if(different STREQUAL "")
    set(different "\n  no file's bytes: their times, owners or order, or the archives' own headers")
  endif()
  fail("a second build packs to a different package than ${first}; these differ:${different}")
endif()
file(REMOVE_RECURSE ${tmp})
