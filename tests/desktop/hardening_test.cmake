# The packaged programs carry the hardening of a Release build: Debian's
# hardening-check finds each feature in them.
#
# cmake -DHARDENING_CHECK=... -DBUILD_DIR=... -P hardening_test.cmake
#
# Two of its checks cannot pass here, whatever the build:
# - Control flow protection (-fcf-protection) is marked in a program only
#   when every object linked into it is marked, and Debian 12's C library
#   start files (Scrt1.o, crti.o, crtn.o) are not: the code has the marks,
#   the program cannot.
# - Fortify Source passes where a program calls at least one checked
#   function (__memcpy_chk, __printf_chk, ...). plim calls none: the
#   compiler replaces a call only where it knows the size of the buffer, and
#   every buffer that plim's own code hands to the C library is sized at run
#   time. plim-dump, built with the same flags, shows that they are in use.
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)
skip_unless_build_is_writable()

foreach(program_and_options "plim-dump:--nocfprotection" "plim:--nocfprotection;--nofortify")
  string(REPLACE ":" ";" program_and_options "${program_and_options}")
  list(POP_FRONT program_and_options program)
  run(report ${HARDENING_CHECK} ${program_and_options} ${package_dir}/root/usr/bin/${program})
  message("${report}")
endforeach()
