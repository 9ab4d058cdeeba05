# The small catalogs that message_catalog_test.cpp reads, compiled with
# msgfmt into `folder` (in both byte orders for one of them) before
# `target` is built.
function(plim_test_catalogs target folder)
  set(outputs "")
  foreach(name one_form two_forms three_forms one_form_big_endian)
    string(REPLACE "_big_endian" "" source ${name})
    set(order "")
    if(name MATCHES "_big_endian")
      set(order --endianness=big)
    endif()
    add_custom_command(
      OUTPUT ${folder}/${name}.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${MSGFMT} ${order} -o ${folder}/${name}.mo
              ${PROJECT_SOURCE_DIR}/tests/system/catalog_${source}.po
      DEPENDS ${PROJECT_SOURCE_DIR}/tests/system/catalog_${source}.po
      VERBATIM)
    list(APPEND outputs ${folder}/${name}.mo)
  endforeach()
  add_custom_target(${target}_catalogs DEPENDS ${outputs})
  add_dependencies(${target} ${target}_catalogs)
endfunction()
