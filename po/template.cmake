# Gathers the messages marked for translation (system/translation.h) from
# the sources into a template of the domain "plim", as xgettext does.
#
# cmake -DXGETTEXT=xgettext -DSOURCE_DIR=. -DVERSION=0.1 -DOUTPUT=plim.pot -P template.cmake
#
# The folders that have messages are read whole, so that a new file's are
# gathered too; their paths are given relative to the top of the tree, sorted,
# so that the template is the same wherever the tree is.

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/dump/*.cpp ${SOURCE_DIR}/dump/*.h
     ${SOURCE_DIR}/qt/*.cpp ${SOURCE_DIR}/qt/*.h ${SOURCE_DIR}/system/*.cpp ${SOURCE_DIR}/system/*.h
     ${SOURCE_DIR}/listing/*.cpp ${SOURCE_DIR}/listing/*.h ${SOURCE_DIR}/save/*.cpp
     ${SOURCE_DIR}/save/*.h)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_
          --keyword=translated_plural:1,2 --add-comments=TRANSLATORS: --package-name=Plim
          --package-version=${VERSION} "--copyright-holder=The Plim developers"
          --msgid-bugs-address= --output=${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext: ${errors}")
endif()
