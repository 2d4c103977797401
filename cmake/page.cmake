# The page: its own build (tsc + Vite) into the build folder, then our packer,
# which compresses every output file into the compiled-in page-file table.

file(GLOB_RECURSE TESSERY_PAGE_INPUTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/page/src/*
  ${PROJECT_SOURCE_DIR}/page/public/*)
list(APPEND TESSERY_PAGE_INPUTS
  ${PROJECT_SOURCE_DIR}/page/index.html
  ${PROJECT_SOURCE_DIR}/page/vite.config.ts
  ${PROJECT_SOURCE_DIR}/page/tsconfig.json
  ${PROJECT_SOURCE_DIR}/package.json)

# Each build folder gets its own copy of the page's output, so two builds of
# the host never race over one folder.
set(TESSERY_PAGE_DIST ${CMAKE_BINARY_DIR}/page-dist)
set(TESSERY_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)
find_program(TESSERY_NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${TESSERY_PAGE_STAMP}
  COMMAND ${TESSERY_NPM} run --silent build:page -- --outDir ${TESSERY_PAGE_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${TESSERY_PAGE_STAMP}
  DEPENDS ${TESSERY_PAGE_INPUTS}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building the page"
  VERBATIM)

add_executable(tessery_page_packer ${PROJECT_SOURCE_DIR}/tools/pack_page.cpp)
target_link_libraries(tessery_page_packer PRIVATE tessery_core)

set(TESSERY_PAGE_TABLE ${CMAKE_BINARY_DIR}/generated/page_files.cpp)
add_custom_command(
  OUTPUT ${TESSERY_PAGE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND tessery_page_packer ${TESSERY_PAGE_DIST} ${TESSERY_PAGE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E touch ${TESSERY_PAGE_TABLE}
  DEPENDS ${TESSERY_PAGE_STAMP} tessery_page_packer
  COMMENT "Packing the page files"
  VERBATIM)

# The generated table: `compiled_page_files()`.
add_library(tessery_page_files STATIC ${TESSERY_PAGE_TABLE})
target_link_libraries(tessery_page_files PUBLIC tessery_core)
