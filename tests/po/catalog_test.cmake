# The template and the translations keep up with the sources: every message
# marked in the sources is in po/plim.pot and nothing else is (run
# `cmake --build BUILD --target update-po` after changing a message), and
# each language's .po translates every one of them, none fuzzy, with format
# strings that agree (msgfmt --check). A new English message without its
# translation fails here.
#
# cmake -DXGETTEXT=... -DMSGCMP=... -DMSGFMT=... -DSOURCE_DIR=... -DWORK_DIR=... -P catalog_test.cmake

set(OUTPUT ${WORK_DIR}/sources.pot)
file(MAKE_DIRECTORY ${WORK_DIR})
include(${SOURCE_DIR}/po/template.cmake)

set(failures "")
# Both ways: what the sources say is in the template, and the other way round.
foreach(pair "${SOURCE_DIR}/po/plim.pot;${OUTPUT}" "${OUTPUT};${SOURCE_DIR}/po/plim.pot")
  list(GET pair 0 defined)
  list(GET pair 1 used)
  execute_process(COMMAND ${MSGCMP} --use-untranslated ${defined} ${used}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(APPEND failures "po/plim.pot is not the sources' template (update-po makes it):\n${errors}\n")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/po/LINGUAS languages REGEX "^[^#]")
foreach(language ${languages})
  set(po ${SOURCE_DIR}/po/${language}.po)
  # Untranslated and fuzzy messages count as missing.
  execute_process(COMMAND ${MSGCMP} ${po} ${OUTPUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(APPEND failures "po/${language}.po lacks translations of the sources' messages:\n${errors}\n")
  endif()
  execute_process(COMMAND ${MSGFMT} --check --statistics -o ${WORK_DIR}/${language}.mo ${po}
                  RESULT_VARIABLE status ERROR_VARIABLE statistics)
  message(STATUS "po/${language}.po: ${statistics}")
  if(NOT status EQUAL 0 OR statistics MATCHES "fuzzy|untranslated")
    string(APPEND failures "po/${language}.po: msgfmt --check: ${statistics}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
