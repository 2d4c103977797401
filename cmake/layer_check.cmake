# cmake -DROOT=<source tree> [-DSTAMP=<file>] -P layer_check.cmake
# Fails when a layer's source includes a header of a layer it must not see.
# The layers and what each may include (besides system and library headers):
#   src/lib/core      core/ only
#   context           core/ and context/
#   src/lib/platform  core/ and platform/
#   src/lib/app       core/, context/ and app/
# src/lib/run.cpp and src/main.cpp join the layers and may include any. An
# include without a folder must name a file beside the including one, so
# that "run.h" cannot reach the joining layer from below. The compiler alone
# would let most of these through: the layers share the include root src/lib.
cmake_minimum_required(VERSION 3.25)

set(layers "src/lib/core=core" "context=core,context" "src/lib/platform=core,platform"
           "src/lib/app=core,context,app")
set(layer_names core context platform app)

set(faults "")
foreach(layer IN LISTS layers)
  string(REPLACE "=" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.inc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    get_filename_component(beside "${source}" DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX MATCH "include[ \t]*([\"<])([^\">]*)[\">]" _ "${line}")
      set(quote "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      string(FIND "${header}" "/" slash)
      if(slash EQUAL -1)
        if(quote STREQUAL "\"" AND NOT EXISTS "${beside}/${header}")
          list(APPEND faults "${shown}: includes \"${header}\", which is not beside it")
        endif()
        continue()
      endif()
      string(SUBSTRING "${header}" 0 ${slash} top)
      if(NOT top IN_LIST layer_names)
        # A library's header (<gtk/gtk.h>, <nlohmann/json.hpp>): the layer's
        # link libraries decide those.
        if(quote STREQUAL "\"")
          list(APPEND faults "${shown}: includes \"${header}\", which is in no layer")
        endif()
        continue()
      endif()
      if(NOT top IN_LIST allowed)
        string(REPLACE ";" "/, " shown_allowed "${allowed}")
        list(APPEND faults "${shown}: includes ${header}, but ${folder} may include only ${shown_allowed}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers' direction:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
