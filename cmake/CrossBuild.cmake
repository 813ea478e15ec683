# The host side of a build through another toolchain: the program is built by an external
# project of this same source with that toolchain file, and the host's tests start it, under
# the toolchain's emulator where it has one. A toolchain file makes every target of its
# configuration one of its platform's, and the test harness must stay a host program (it
# needs posix_spawn, and GoogleTest is installed for the host).
include(ExternalProject)

# greeting_toolchain_settings(toolchain variable out_var [variable out_var]...):
# what the toolchain file sets each `variable` to (its
# CMAKE_CROSSCOMPILING_EMULATOR, say), read without letting the rest of the
# file touch this host configuration: a function's variables end with it.
function(greeting_toolchain_settings toolchain)
  include(${toolchain})
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs variable out_var)
    set(${out_var} "${${variable}}" PARENT_SCOPE)
  endwhile()
endfunction()

# greeting_cross_build(target toolchain dir byproduct...): the external project
# `target`, building this source through `toolchain` in `dir`, with the
# mutants the tests run when there are tests; its programs are the byproducts.
function(greeting_cross_build target toolchain dir)
  ExternalProject_Add(${target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${toolchain}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      -DBUILD_TESTING=OFF
      -DGREETING_MUTANTS=${BUILD_TESTING}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ARGN}
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endfunction()
