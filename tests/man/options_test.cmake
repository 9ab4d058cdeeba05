# Compares the options that a program's --help lists with those that each of
# its manual pages describes, so that neither gains an option the other
# lacks.
#
# cmake -DPROGRAM=path/to/program -DPAGES="page.1.scd;ja/page.1.scd" -P options_test.cmake
#
# In --help, an option line starts with spaces and a dash; its names run up
# to the gap before its description ("  -s, --skip=BYTES  skip ..."). In a
# page's options section (the first section whose heading has "OPTIONS" or
# "オプション"), an option's entry is a line that starts with its names in
# bold ("*-s*, *--skip*=_bytes_"), followed by its description indented by
# a tab.

# The option names (-s, --skip) in `text`, sorted, into `out_var`.
function(option_names out_var text)
  string(REGEX MATCHALL "(^|[^-A-Za-z0-9])--?[A-Za-z0-9][-A-Za-z0-9]*" found "${text}")
  set(names "")
  foreach(name ${found})
    string(REGEX REPLACE "^[^-]" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${PROGRAM} --help
                RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help: ${status}\n${err}")
endif()
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" help_lines "${help}")
set(help_names_text "")
foreach(line IN LISTS help_lines)
  if(line MATCHES "^ +-")
    string(REGEX REPLACE "^ +" "" line "${line}")
    string(REGEX REPLACE "  .*" "" line "${line}")
    string(APPEND help_names_text " ${line}")
  endif()
endforeach()
option_names(help_names "${help_names_text}")
if(NOT help_names)
  message(FATAL_ERROR "${PROGRAM} --help lists no options:\n${help}")
endif()

foreach(page ${PAGES})
  file(READ ${page} text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(in_options FALSE)
  set(previous "")
  set(page_names_text "")
  list(APPEND lines "# END")
  foreach(line IN LISTS lines)
    if(line MATCHES "^# ")
      if(in_options)
        break()
      endif()
      if(line MATCHES "OPTIONS|オプション")
        set(in_options TRUE)
      endif()
    elseif(in_options AND line MATCHES "^\t" AND previous MATCHES "^\\*-")
      string(APPEND page_names_text " ${previous}")
    endif()
    set(previous "${line}")
  endforeach()
  option_names(page_names "${page_names_text}")
  if(NOT page_names STREQUAL help_names)
    string(REPLACE ";" " " help_list "${help_names}")
    string(REPLACE ";" " " page_list "${page_names}")
    message(FATAL_ERROR "The options differ:\n  ${PROGRAM} --help: ${help_list}\n"
                        "  ${page}: ${page_list}")
  endif()
  string(REPLACE ";" " " list "${page_names}")
  message(STATUS "${page}: ${list}")
endforeach()
