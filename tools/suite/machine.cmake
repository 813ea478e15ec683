# What this machine is, has and allows, for the plan: its cores, its
# architecture and release, and what it forbids of what tests need.
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_host_system_information(RESULT host_processor QUERY OS_PLATFORM)  # x86_64
file(STRINGS /etc/os-release host_release REGEX "^VERSION_CODENAME=")
string(REGEX REPLACE "^VERSION_CODENAME=" "" host_release "${host_release}")
list(FIND releases "${host_release}" host_index)
if(host_index LESS 0)
  message(FATAL_ERROR "tools/check: this machine runs ${host_release}; the suite knows ${releases}")
endif()
# GREETING_NATIVE_ONLY=1 leaves out the emulated builds, =0 keeps them.
if(DEFINED ENV{GREETING_NATIVE_ONLY})
  set(native_only $ENV{GREETING_NATIVE_ONLY})
elseif(cores LESS few_cores)
  set(native_only 1)
else()
  set(native_only 0)
endif()

# What this machine allows (tools/suite/machine tries each once): what a
# test NEEDS and the machine forbids is forbidden_NEED, its name in words.
# gitlab-ci-local, which runs the pipeline here, takes a newer Node.js than
# some releases have (Debian 12's 18): the one installed, or else the one apt
# would install, against what tools/pipeline/package.json says it takes.
execute_process(COMMAND ${tools}/suite/machine OUTPUT_VARIABLE probed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" probed "${probed}")
set(node_version "")
foreach(line IN LISTS probed)
  if(line MATCHES "^forbids ([a-z]+) (.+)$")
    set(forbidden_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^node ([0-9]+\\.[0-9]+\\.[0-9]+)")
    set(node_version ${CMAKE_MATCH_1})
  endif()
endforeach()
file(READ ${tools}/pipeline/package.json pipeline_package)
string(JSON node_wanted GET "${pipeline_package}" engines node)
string(REGEX REPLACE "^>=" "" node_wanted "${node_wanted}")
set(pipeline_left_out "")
if(NOT node_version OR node_version VERSION_LESS node_wanted)
  set(pipeline_left_out "Node.js ${node_version} here, and gitlab-ci-local takes ${node_wanted} or later (Debian 13 has it)")
endif()
