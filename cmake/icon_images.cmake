# The sizes at which Plim's icon is drawn from its SVG at build time: those
# that Windows asks of an .ico (16 to 48 pixels for lists and title bars,
# 256 for large views) and that X11 window managers take from a window's
# icon.
#
#   plim_icon_images(folder svg images_var)
#
# adds the command that draws `svg` into `folder`/<size>.png and sets
# `images_var` to those files, smallest first.

find_program(PLIM_RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin

set(PLIM_ICON_SIZES 16 20 24 32 40 48 64 256)

function(plim_icon_images folder svg images_var)
  set(images)
  foreach(size ${PLIM_ICON_SIZES})
    list(APPEND images ${folder}/${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${images}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -D RSVG_CONVERT=${PLIM_RSVG_CONVERT} -D SVG=${svg} -D FOLDER=${folder}
            "-DSIZES=${PLIM_ICON_SIZES}" -P ${PROJECT_SOURCE_DIR}/cmake/draw_icon_images.cmake
    DEPENDS ${svg} ${PROJECT_SOURCE_DIR}/cmake/draw_icon_images.cmake
    COMMENT "Drawing the icon at ${PLIM_ICON_SIZES} pixels"
    VERBATIM)
  set(${images_var} ${images} PARENT_SCOPE)
endfunction()
