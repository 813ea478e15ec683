# Script (cmake -P): GROFF formats PAGE with every warning on; any warning fails.
# With -D VERSION=<project version>, the page's title line must name that version.
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
  RESULT_VARIABLE result ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT output STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${result}):\n${warnings}${output}")
endif()
if(DEFINED VERSION)
  file(STRINGS ${PAGE} title REGEX "^\\.TH ")
  string(FIND "${title}" "\"greeting ${VERSION}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE}: the title line '${title}' does not name version ${VERSION}")
  endif()
endif()
