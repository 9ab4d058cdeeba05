# Refreshes po/plim.pot from the sources (template.cmake) and merges it into
# each language's .po, where new messages then wait for their translation
# (and changed ones are marked fuzzy).
#
# cmake -DXGETTEXT=xgettext -DMSGMERGE=msgmerge -DSOURCE_DIR=. -DVERSION=0.1 -P update.cmake
# (the build's target update-po)

set(OUTPUT ${SOURCE_DIR}/po/plim.pot)
include(${CMAKE_CURRENT_LIST_DIR}/template.cmake)
file(STRINGS ${SOURCE_DIR}/po/LINGUAS languages REGEX "^[^#]")
foreach(language ${languages})
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none ${SOURCE_DIR}/po/${language}.po
                          ${OUTPUT}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
