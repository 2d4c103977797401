# The Debian package: what `cmake --install` puts in place (the program, its
# desktop entry, its metainfo and its hicolor icons), made into
# tessery_<version>_<arch>.deb by CPack. scripts/package.sh runs it.

# The program's configuration carries its version as a compiled-in text; the
# package takes project(VERSION). Stop here when the two differ.
file(STRINGS ${PROJECT_SOURCE_DIR}/context/app_context.cpp TESSERY_CONFIG_VERSION_LINE
     REGEX "config\\.version = \"[^\"]*\";")
string(REGEX MATCH "\"([^\"]*)\"" _ "${TESSERY_CONFIG_VERSION_LINE}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The configuration's version (\"${CMAKE_MATCH_1}\", context/app_context.cpp) "
                      "is not the project's version (${PROJECT_VERSION}, CMakeLists.txt)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvik")
set(CPACK_PACKAGE_CONTACT "Orvik <tessery@orvik.com>")
# The Debian description is this one line (no description file, no long text).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Short texts, checklists and links on one board")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# No debug information and no build paths in the package.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the executable links (dpkg-shlibdeps);
# the engine's helper programs come with the WebKitGTK library package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
