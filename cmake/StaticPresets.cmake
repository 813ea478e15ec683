# The static builds, as CMakePresets.json names them (static-PROCESSOR): the
# one reader of that file. Included, it sets greeting_static_presets (every
# static configure preset) and greeting_host_static_preset (the one for this
# machine's processor, which runs natively; empty where there is none).
# As a script (cmake -P), it prints them: every one, a line each, or with
# -D WHICH=host the host's alone.
cmake_policy(VERSION 3.25)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json greeting_presets_json)
string(JSON greeting_presets_count LENGTH "${greeting_presets_json}" configurePresets)
math(EXPR greeting_presets_last "${greeting_presets_count} - 1")
set(greeting_static_presets "")
foreach(i RANGE ${greeting_presets_last})  # cmake-lint: disable=E1120
  string(JSON greeting_preset GET "${greeting_presets_json}" configurePresets ${i} name)
  string(JSON greeting_preset_hidden ERROR_VARIABLE greeting_no_hidden
    GET "${greeting_presets_json}" configurePresets ${i} hidden)
  if(greeting_preset MATCHES "^static-." AND NOT greeting_preset_hidden)
    list(APPEND greeting_static_presets ${greeting_preset})
  endif()
endforeach()
cmake_host_system_information(RESULT greeting_host_processor QUERY OS_PLATFORM)  # x86_64
set(greeting_host_static_preset "")
if("static-${greeting_host_processor}" IN_LIST greeting_static_presets)
  set(greeting_host_static_preset static-${greeting_host_processor})
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(WHICH STREQUAL "host")
    set(greeting_presets_printed ${greeting_host_static_preset})
  else()
    set(greeting_presets_printed ${greeting_static_presets})
  endif()
  list(JOIN greeting_presets_printed "\n" greeting_presets_printed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${greeting_presets_printed}")
endif()
