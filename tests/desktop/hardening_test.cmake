# The packaged programs carry the hardening of a Release build: Debian's
# hardening-check finds each feature in them.
#
# cmake -DHARDENING_CHECK=... -DOBJDUMP=... -DBUILD_DIR=... -P hardening_test.cmake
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
  # Stack clash protection: hardening-check finds only the probe loop that
  # a frame of more than four pages or a variable-sized one gets, and says
  # "unknown" otherwise, without failing. The programs have neither, but each
  # has frames of more than one page, which get the probe itself: the first
  # page taken (sub $0x1000,%rsp) is touched at once (orq $0x0,(%rsp)).
  string(FIND "${report}" "Stack clash protection: yes" probe_loop)
  if(probe_loop EQUAL -1)
    run(code ${OBJDUMP} --disassemble --no-show-raw-insn ${package_dir}/root/usr/bin/${program})
    if(NOT code MATCHES "sub +\\$0x1000,%rsp\n[ 0-9a-f]+:\torq +\\$0x0,\\(%rsp\\)")
      fail("${program} has no stack clash probe: not built with -fstack-clash-protection?")
    endif()
  endif()
endforeach()
