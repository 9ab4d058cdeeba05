# Shared by the package's checks (cmake -P scripts): the package that the
# package test builds, and the helpers that fail a check with the reason.
#
# Each script is given BUILD_DIR, the build folder. The package test builds
# the package in ${package_dir}/out and unpacks it into ${package_dir}/root;
# the other checks use what it left there.
set(package_dir ${BUILD_DIR}/package-check)

# Ends the check as failed, leaving no temporary folder (`tmp`) behind.
function(fail message)
  if(tmp)
    file(REMOVE_RECURSE ${tmp})
  endif()
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; fails the check, with its output, unless it succeeds.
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

# Skips the check where this user cannot write to the build folder (the
# suite's unprivileged pass over a build of root's): installing for the
# package writes install_manifest.txt there, whatever the package's own
# folder, so the package test builds none, and the other checks would find
# only an older run's.
macro(skip_unless_build_is_writable)
  execute_process(COMMAND test -w ${BUILD_DIR} RESULT_VARIABLE not_writable)
  if(NOT not_writable AND EXISTS ${BUILD_DIR}/install_manifest.txt)
    execute_process(COMMAND test -w ${BUILD_DIR}/install_manifest.txt
                    RESULT_VARIABLE not_writable)
  endif()
  if(not_writable)
    message("SKIPPED: the build folder is not writable by this user")
    return()
  endif()
endmacro()

# The package that the package test built, into `out_var`.
function(built_package out_var)
  file(GLOB debs ${package_dir}/out/*.deb)
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    fail("expected the one package that the package test builds in ${package_dir}/out, found ${count}")
  endif()
  set(${out_var} ${debs} PARENT_SCOPE)
endfunction()
