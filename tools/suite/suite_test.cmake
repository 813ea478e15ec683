# How a test of the suite is declared: suite_test(), which every test of
# commit-stage.cmake and whole-matrix.cmake is.
# suite_test(NAME WHAT line COMMAND... [MATRIX why] [LABELS label...]
#            [SETS fixture] [REQUIRES fixture...] [NEEDS userns|fuse|binfmt...]
#            [COST seconds] [DISK gigabytes] [SUITE] [PROCESSORS n] [LEFT_OUT why])
# Every test runs through tools/suite/run-test, from the project's root:
# its log goes to build/check/NAME.log, and nothing it starts outlives it.
# WHAT says in one line what it checks; `tools/check -N` prints it.
# Its first name is its step, and a label; LABELS adds kinds. Its stage is
# a label too: `commit`, the stage a person runs after a change (every
# behaviour of every program the project ships), unless MATRIX says why it
# waits for the whole matrix (it needs a whole Debian system or an emulator).
# COST is about how long it takes on a small machine, so that ctest starts
# the longest first; it times out at three times that, failing with its log
# kept. DISK is about how many gigabytes it holds at its peak, 1 unless
# given, or, once it has run here, the peak of its temporary files as
# measured then (disk.json, which tools/check keeps), rounded up
# (GREETING_DISK tells it): tools/check gives ctest as many as build/ has
# free (a resource file), so that no more tests run at once than the disk
# holds. A test that runs a suite of its own (SUITE), which it hands its
# DISK to, keeps at least the DISK it declares: that suite's own tests'
# figures are the declared ones until they have run there.
# A test needing what this machine forbids fails at once, saying so in one
# line (GREETING_FORBIDS names it, for the plan); one left out by design is
# DISABLED (GREETING_LEFT_OUT says why). A step that finds at run time that
# it cannot run here by design (an architecture the archive lacks) ends
# with the skip code, saying why.
set(skip_code 77)
set(disks "{}")
if(EXISTS ${CMAKE_BINARY_DIR}/disk.json)
  file(READ ${CMAKE_BINARY_DIR}/disk.json disks)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_BINARY_DIR}/disk.json)

# suite_test(NAME ...): a test of the suite, as the comment above says.
function(suite_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SUITE" "WHAT;MATRIX;SETS;COST;DISK;PROCESSORS;LEFT_OUT"
    "COMMAND;LABELS;REQUIRES;NEEDS")
  if(NOT arg_WHAT OR arg_WHAT MATCHES ";" OR arg_MATRIX MATCHES ";")
    message(FATAL_ERROR "suite_test(${name}): no WHAT, the line that says what it checks, "
      "or a semicolon in it or in MATRIX, where CMake would cut the test's environment")
  endif()
  string(REGEX MATCH "^[^.]+" step ${name})
  set(command ${arg_COMMAND})
  set(test_environment ${facts} "GREETING_WHAT=${arg_WHAT}")
  if(arg_MATRIX)
    set(stage matrix)
    list(APPEND test_environment "GREETING_MATRIX=${arg_MATRIX}")
  else()
    set(stage commit)
  endif()
  if(arg_NEEDS)
    list(JOIN arg_NEEDS " " needs)
    list(APPEND test_environment "GREETING_NEEDS=${needs}")
  endif()
  set(missing "")
  foreach(need IN LISTS arg_NEEDS)
    if(forbidden_${need})
      list(APPEND missing "${forbidden_${need}}")
    endif()
  endforeach()
  if(missing)
    # run-test fails it at once, saying so in one line.
    list(JOIN missing ", " missing)
    list(APPEND test_environment "GREETING_FORBIDS=${missing}")
  elseif(arg_LEFT_OUT)
    list(APPEND test_environment "GREETING_LEFT_OUT=${arg_LEFT_OUT}")
  endif()
  if(NOT arg_COST)
    set(arg_COST 60)
  endif()
  if(NOT arg_DISK)
    set(arg_DISK 1)
  endif()
  string(JSON measured ERROR_VARIABLE unmeasured GET "${disks}" ${name})
  if(NOT unmeasured)
    # The next whole gigabyte above it (CMake counts in whole numbers).
    string(REGEX REPLACE "\\..*" "" whole "${measured}")
    math(EXPR whole "${whole} + 1")
    if(NOT arg_SUITE OR whole GREATER arg_DISK)
      set(arg_DISK ${whole})
    endif()
  endif()
  list(APPEND test_environment GREETING_DISK=${arg_DISK})
  get_property(largest GLOBAL PROPERTY greeting_largest_disk)
  if(NOT largest OR arg_DISK GREATER largest)
    set_property(GLOBAL PROPERTY greeting_largest_disk ${arg_DISK})
  endif()
  math(EXPR timeout "3 * ${arg_COST}")
  add_test(NAME ${name} COMMAND ${tools}/suite/run-test ${name} ${command} WORKING_DIRECTORY ${root})
  set_tests_properties(${name} PROPERTIES LABELS "${step};${stage};${arg_LABELS}" SKIP_RETURN_CODE ${skip_code}
    COST ${arg_COST} TIMEOUT ${timeout} ENVIRONMENT "${test_environment}")
  if(arg_LEFT_OUT AND NOT missing)
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
  endif()
  if(arg_SETS)
    set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${arg_SETS})
  endif()
  if(arg_REQUIRES AND NOT missing AND NOT arg_LEFT_OUT)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${arg_REQUIRES}")
  endif()
  if(arg_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${arg_PROCESSORS})
  endif()
  if(NOT missing)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "disk:${arg_DISK}")
  endif()
endfunction()
