# Turns one scdoc source into a roff page and its compressed copy, both the
# same on every build: scdoc dates the page from EPOCH, and gzip -n leaves
# out the name and time of the file.
#
# cmake -DSCDOC=... -DGZIP=... -DEPOCH=... -DSOURCE=page.1.scd -DPAGE=page.1 -P render.cmake
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz COMMAND_ERROR_IS_FATAL ANY)
