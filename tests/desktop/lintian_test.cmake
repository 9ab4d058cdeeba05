# Debian's lintian finds no error and no warning in the package. Its
# informational and pedantic notes are shown too (ctest -V), and pass.
#
# cmake -DLINTIAN=... -DBUILD_DIR=... -P lintian_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)
skip_unless_build_is_writable()
built_package(deb)
# Run as root, lintian says on standard error that it should not be: that is
# not about the package.
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --pedantic ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" err "${err}")
message("${out}${err}")
if(NOT status EQUAL 0)
  fail("lintian ${deb}: ${status}")
endif()
