# The Debian package's copyright file and changelog, made from LICENSE and NEWS.md.

# greeting_debian_copyright(license out): a machine-readable copyright file
# (DEP-5) for the whole package, whose licence text is LICENSE's.
function(greeting_debian_copyright license out)
  file(READ ${license} text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "${license} has no copyright line")
  endif()
  set(copyright "${CMAKE_MATCH_1}")
  # The permission notice and the disclaimer: everything after the copyright line.
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  file(WRITE ${out}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    "Comment: The MIT licence, as it stands in the file LICENSE.\n"
    " ${text}\n")
endfunction()

# greeting_debian_changelog(news maintainer out): NEWS.md as the changelog of
# a native package, newest release first. Each "## VERSION (YYYY-MM-DD)"
# heading opens an entry whose items are the section's list items.
function(greeting_debian_changelog news maintainer out)
  # Lines as a list; a semicolon in a note must not split it.
  file(READ ${news} text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(changelog "")
  set(entry "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
      string(APPEND changelog "${entry}")
      set(version ${CMAKE_MATCH_1})
      execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "${news}: cannot read the date of ${version}")
      endif()
      string(APPEND changelog "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
      set(entry "\n -- ${maintainer}  ${date}\n\n")
    elseif(version AND line MATCHES "^- (.*)$")
      string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(version AND line MATCHES "^  +(.*)$")
      string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  string(APPEND changelog "${entry}")
  if(NOT changelog MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "${news} does not begin with the notes of ${PROJECT_VERSION}")
  endif()
  string(STRIP "${changelog}" changelog)
  file(WRITE ${out} "${changelog}\n")
endfunction()
