# Draws SVG at each of SIZES (a list), into FOLDER/<size>.png:
#   cmake -D RSVG_CONVERT=... -D SVG=... -D FOLDER=... -D SIZES=... -P draw_icon_images.cmake
foreach(size ${SIZES})
  execute_process(COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
                          --output=${FOLDER}/${size}.png ${SVG}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
