# The Debian package: what `cmake --install` puts in place (the program, its
# desktop entry, its metainfo and its hicolor icons), made into
# tessery_<version>_<arch>.deb by CPack. scripts/package.sh runs it.

# The version is written in the program's configuration (a compiled-in text),
# the Debian changelog, the metainfo's newest release and the manual page; the
# package takes project(VERSION). Stop here when one of them says another.
function(tessery_expect_version file regex)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX "${regex}")
  list(GET lines 0 line)
  string(REGEX MATCH "${regex}" _ "${line}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The version in ${file} (\"${CMAKE_MATCH_1}\") "
                        "is not the project's version (${PROJECT_VERSION}, CMakeLists.txt)")
  endif()
endfunction()
tessery_expect_version(context/app_context.cpp "config\\.version = \"([^\"]*)\";")
tessery_expect_version(doc/changelog "^tessery \\(([^)]*)\\)")
tessery_expect_version(desktop/com.orvik.velmora.metainfo.xml "<release version=\"([^\"]*)\"")
tessery_expect_version(doc/tessery.1 "^\\.TH TESSERY 1 [^ ]+ \"Tessery ([^\"]*)\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvik")
set(CPACK_PACKAGE_CONTACT "Orvik <tessery@orvik.com>")
# The Debian description: this summary line, then the extended description
# (each of its lines gets the leading space of a continuation line).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Short texts, checklists and links on one board")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessery is a small desktop board that keeps short texts, checklists and
links at hand in one window. The board is a list of rows (a row with a title
and a line of text, a note, a checklist item, or a link that opens with the
system's default handler) and coloured, collapsible groups that hold rows and
further groups. Everything is saved by itself to one file.")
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
