# Mutants: copies of the program, each with one plausible fault, for the tests
# to show that the case meant to catch that fault does.
#
# greeting_mutant_program(name find replace [LINK library...] [DYNAMIC] [FIXED_ADDRESS]):
# the executable mutant_<name>, built from src/greeting.cpp with `find`
# replaced by `replace`, as the program is built, and linked with the LINK
# libraries besides (the ones a fault that calls into them would add). An
# empty `find` keeps the source as it is, for a fault in how it is linked:
# DYNAMIC links a static build's program dynamically, FIXED_ADDRESS
# statically at a fixed address rather than as a static PIE. The table of
# mutants is tests/mutants.cmake.
function(greeting_mutant_program name find replace)
  cmake_parse_arguments(PARSE_ARGV 3 arg "DYNAMIC;FIXED_ADDRESS" "" "LINK")
  file(READ ${PROJECT_SOURCE_DIR}/src/greeting.cpp source)
  set(mutant "${source}")
  if(NOT find STREQUAL "")
    string(REPLACE "${find}" "${replace}" mutant "${source}")
  endif()
  if(NOT find STREQUAL "" AND mutant STREQUAL source)
    message(FATAL_ERROR "mutant ${name}: '${find}' no longer occurs in src/greeting.cpp")
  endif()
  file(CONFIGURE OUTPUT mutants/${name}.cpp CONTENT "${mutant}" @ONLY)
  if(arg_DYNAMIC)
    set(GREETING_STATIC OFF)  # for greeting_add_program, in this function alone
  endif()
  if(arg_FIXED_ADDRESS)
    set(GREETING_FIXED_ADDRESS ON)  # likewise
  endif()
  greeting_add_program(mutant_${name} ${CMAKE_CURRENT_BINARY_DIR}/mutants/${name}.cpp)
  target_link_libraries(mutant_${name} PRIVATE ${arg_LINK})
endfunction()
