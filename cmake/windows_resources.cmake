# Resources of the Windows programs: the version resource that Explorer shows
# in a program's properties, and icons drawn from an SVG at build time.
#
#   plim_version_resource(target "description" "Japanese description")
#   plim_windows_icon(output.ico input.svg)

include(${PROJECT_SOURCE_DIR}/cmake/icon_images.cmake)
find_program(PLIM_ICOTOOL icotool REQUIRED)  # icoutils

# Gives `target` a version resource: the project's version, its
# FileDescription in Japanese (`description_ja`) and in English
# (`description`), and its own file name.
function(plim_version_resource target description description_ja)
  set(PLIM_RC_DESCRIPTION "${description}")
  set(PLIM_RC_DESCRIPTION_JA "${description_ja}")
  set(PLIM_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  set(PLIM_RC_INTERNAL_NAME "${target}")
  # FILEVERSION takes four numbers: the version's, padded with zeros.
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
  foreach(part PROJECT_VERSION_PATCH PROJECT_VERSION_TWEAK)
    if("${${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${${part}})
    endif()
  endforeach()
  list(JOIN numbers "," PLIM_RC_VERSION_NUMBERS)
  string(SUBSTRING "${PLIM_RELEASE_DATE}" 0 4 PLIM_RC_YEAR)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in @ONLY)
  # The file name is known once the target is generated.
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc
       INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

# Puts `svg`, drawn at the sizes of cmake/icon_images.cmake, into `output`,
# an .ico file; the 256-pixel image is kept as PNG, as Windows takes it.
function(plim_windows_icon output svg)
  get_filename_component(name ${output} NAME_WE)
  plim_icon_images(${CMAKE_CURRENT_BINARY_DIR}/${name}-icon ${svg} images)
  list(FILTER images EXCLUDE REGEX "/256\\.png$")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${PLIM_ICOTOOL} --create --output=${output} ${images}
            --raw=${CMAKE_CURRENT_BINARY_DIR}/${name}-icon/256.png
    DEPENDS ${images} ${CMAKE_CURRENT_BINARY_DIR}/${name}-icon/256.png
    COMMENT "Putting the icon ${name}.ico together"
    VERBATIM)
endfunction()
