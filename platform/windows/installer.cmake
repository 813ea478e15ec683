# Script (cmake -P): builds a Windows installer from greeting.wxs: greeting-VERSION-win32.msi
# for all users, or greeting-VERSION-win32-user.msi for the current user.
#   -D OUTPUT=<.msi> -D WORK=<scratch folder> -D VERSION=<x.y.z> -D SCOPE=<machine|user>
#   -D MANUFACTURER=<who> -D DESCRIPTION=<what>
#   -D SOURCE=<greeting.wxs> -D FIXUPS=<installer-fixups.sql, or installer-user-fixups.sql>
#   -D FILES=<greeting.exe;README.txt;LICENSE.txt> (what the .wxs installs, by file name)
#   -D WIXL=<wixl> -D MSIBUILD=<msibuild> -D MSIINFO=<msiinfo> -D FAKETIME=<faketime>
#   -D AWK=<awk>
# wixl compiles the source; msibuild then adds what wixl cannot compile (FIXUPS) and
# the package code, and every fix-up is checked to have taken: an .msi that missed
# one is never written to OUTPUT. The same inputs give the same bytes: the codes
# are name-based UUIDs, and the dates, wixl's and the cabinet's (the files'
# modification times), come from SOURCE_DATE_EPOCH (the current time without it).
cmake_minimum_required(VERSION 3.25)

# The tools are found, or named as missing, by the build that runs this
# (cmake/WindowsOnWine.cmake).
foreach(tool WIXL MSIBUILD MSIINFO FAKETIME AWK)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "no ${tool} given, or no such file: '${${tool}}'")
  endif()
endforeach()
if(NOT SCOPE MATCHES "^(machine|user)$")
  message(FATAL_ERROR "SCOPE must be machine or user, not '${SCOPE}'")
endif()

# Runs a tool, stopping with its own words when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}); the installer was not built:\n${out}")
  endif()
endfunction()

# Name-based codes: the same version always has the same product code (a new
# version a new one, so that it replaces the old in a major upgrade), and the same
# package (every input the same) the same package code, as Windows Installer
# expects of two files that it may take for one another. The per-user package
# has product codes of its own: to Windows one product code is one product,
# installed in one scope, and the two packages must be able to sit side by side.
set(namespace 238ec9af-59ae-4256-b06c-2643153f72ef)
if(SCOPE STREQUAL "machine")
  string(UUID product_code NAMESPACE ${namespace} NAME "product ${VERSION}" TYPE SHA1 UPPER)
else()
  string(UUID product_code NAMESPACE ${namespace} NAME "product ${VERSION} ${SCOPE}" TYPE SHA1 UPPER)
endif()
set(inputs "${VERSION}\n${SCOPE}\n${MANUFACTURER}\n${DESCRIPTION}\n")
foreach(file ${SOURCE} ${FIXUPS} ${FILES})
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  string(APPEND inputs "${hash} ${name}\n")
endforeach()
string(UUID package_code NAMESPACE ${namespace} NAME "package ${inputs}" TYPE SHA1 UPPER)

string(TIMESTAMP epoch "%s" UTC)
string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/files)
file(COPY ${FILES} DESTINATION ${WORK}/files)
file(GLOB staged ${WORK}/files/*)
run("touch" touch -d @${epoch} ${staged})

# wixl takes the time of day for the summary's dates: frozen at the epoch, in UTC.
set(msi ${WORK}/greeting.msi)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
    ${FAKETIME} -f "${date}" ${WIXL} --arch x86 -D Scope=${SCOPE} -D Version=${VERSION}
    -D ProductCode=${product_code}
    -D "Manufacturer=${MANUFACTURER}" -D "Description=${DESCRIPTION}" -o ${msi} ${SOURCE}
  WORKING_DIRECTORY ${WORK}/files RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT EXISTS ${msi})
  message(FATAL_ERROR "wixl failed (${result}) on ${SOURCE}; the installer was not built:\n${out}")
endif()

# The rows a table holds, as msi-columns.awk, beside this script, reads them:
# an export of another shape stops the build instead of giving a wrong count.
# A table that cannot be exported holds none.
function(count_rows table out_var)
  execute_process(COMMAND ${MSIINFO} export ${msi} ${table}
    COMMAND ${AWK} -f ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msi-columns.awk ${table}
    RESULTS_VARIABLE results OUTPUT_VARIABLE rows ERROR_VARIABLE error)
  list(GET results 0 exported)
  list(GET results 1 read)
  set(count 0)
  if(exported EQUAL 0)
    if(NOT read EQUAL 0)
      message(FATAL_ERROR "msiinfo export ${table} did not print a table of the columns it names; "
        "the installer was not built:\n${error}")
    endif()
    string(REGEX MATCHALL "\n" rows "${rows}")
    list(LENGTH rows count)
  endif()
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()

# The fix-ups, one msibuild run each (a statement may hold a semicolon, which a
# CMake list cannot), and the rows each table should gain by them.
file(READ ${FIXUPS} text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(tables "")
# wixl 0.106 (Debian 13's) makes an empty Environment table, 0.101 (Debian
# 12's) none: a table that wixl made already is not made again.
execute_process(COMMAND ${MSIINFO} tables ${msi} RESULT_VARIABLE result OUTPUT_VARIABLE made)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msiinfo tables could not read wixl's ${msi}; the installer was not built")
endif()
string(REPLACE "\n" ";" made "${made}")
foreach(line IN LISTS lines)
  string(REPLACE "<semicolon>" ";" statement "${line}")
  if(statement STREQUAL "" OR statement MATCHES "^#")
    continue()
  endif()
  if(statement MATCHES "^CREATE TABLE `([A-Za-z_]+)`" AND CMAKE_MATCH_1 IN_LIST made)
    continue()
  endif()
  if(statement MATCHES "^INSERT INTO `([A-Za-z_]+)`")
    set(table ${CMAKE_MATCH_1})
    if(NOT table IN_LIST tables)
      list(APPEND tables ${table})
      count_rows(${table} before_${table})
      set(added_${table} 0)
    endif()
    math(EXPR added_${table} "${added_${table}} + 1")
  endif()
  execute_process(COMMAND ${MSIBUILD} ${msi} -q "${statement}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msibuild failed (${result}) on this fix-up from ${FIXUPS}; "
      "the installer was not built:\n${statement}\n${out}")
  endif()
endforeach()
if(NOT tables)
  message(FATAL_ERROR "${FIXUPS} adds no rows: the installer would lack what wixl cannot compile")
endif()

# msibuild takes the summary's subject, author and template with the package
# code, and sets all four: wixl's own are kept.
execute_process(COMMAND ${MSIINFO} suminfo ${msi} OUTPUT_VARIABLE summary RESULT_VARIABLE result)
foreach(field Subject Author Template)
  if(NOT result EQUAL 0 OR NOT summary MATCHES "\n${field}: ([^\n]*)")
    message(FATAL_ERROR "msiinfo suminfo could not read wixl's ${field}; the installer was not built")
  endif()
  set(${field} "${CMAKE_MATCH_1}")
endforeach()
execute_process(COMMAND ${MSIBUILD} ${msi} -s "${Subject}" "${Author}" "${Template}" "{${package_code}}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${result}) to set the package code; the installer was not built:\n${out}")
endif()

# Every fix-up has taken, or nothing is written.
foreach(table IN LISTS tables)
  count_rows(${table} after)
  math(EXPR expected "${before_${table}} + ${added_${table}}")
  if(NOT after EQUAL expected)
    message(FATAL_ERROR "after msibuild, table ${table} holds ${after} rows, not ${expected}: "
      "a fix-up in ${FIXUPS} did not take; the installer was not built")
  endif()
endforeach()
execute_process(COMMAND ${MSIINFO} suminfo ${msi} OUTPUT_VARIABLE summary)
if(NOT summary MATCHES "Revision number \\(UUID\\): {${package_code}}")
  message(FATAL_ERROR "msibuild did not set the package code {${package_code}}; the installer was not built")
endif()
file(COPY_FILE ${msi} ${OUTPUT})  # cmake-lint: disable=E1126
