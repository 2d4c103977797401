# The page's start-up scripts (src/lib/scripts/*.js) are compiled into the core
# as byte arrays, one accessor per file, so the program reads no script from
# disk. Also builds the fuzz targets when asked.
file(GLOB TESSERY_SCRIPT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/lib/scripts/*.js)
set(TESSERY_SCRIPTS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_scripts.cpp)
add_custom_command(
  OUTPUT ${TESSERY_SCRIPTS_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${TESSERY_SCRIPTS_CPP} "-DINPUTS=${TESSERY_SCRIPT_FILES}"
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_scripts.cmake
  DEPENDS ${TESSERY_SCRIPT_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_scripts.cmake
  COMMENT "Embedding the page's start-up scripts"
  VERBATIM)
target_sources(tessery_core PRIVATE ${TESSERY_SCRIPTS_CPP})

if(TESSERY_BUILD_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
