# CPack pre-build script for the .deb: finishes the staged files as Debian's
# packaging tools do. Man pages and the changelog are compressed with gzip -9
# (no file name or time stamp inside, so the result is reproducible), and
# programs lose the sections a Debian binary does without (.comment, .note).
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*")

set(compress ${staged})
list(FILTER compress INCLUDE REGEX "(/share/man/man[1-9]/[^/]+\\.[1-9]|/share/doc/[^/]+/changelog)$")
foreach(file IN LISTS compress)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()

set(programs ${staged})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${CPACK_GREETING_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
