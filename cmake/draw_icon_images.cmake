# Draws SVG at each size that an icon holds, into FOLDER/<size>.png:
#   cmake -D RSVG_CONVERT=... -D SVG=... -D FOLDER=... -P draw_icon_images.cmake
foreach(size 16 20 24 32 40 48 64 256)
  execute_process(COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
                          --output=${FOLDER}/${size}.png ${SVG}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
