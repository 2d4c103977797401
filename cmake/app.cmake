# The application above the core: the app layer (no toolkit code), the
# platform layer (GTK, WebKitGTK, GLib) and the executable that joins them.
# The platform layer sees the core only: it talks to the application through
# the core's shell interface.

file(GLOB TESSERY_APP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/lib/app/*.cpp)
add_library(tessery_app STATIC ${TESSERY_APP_SOURCES})
target_link_libraries(tessery_app PUBLIC tessery_context)

file(GLOB TESSERY_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/lib/platform/*.cpp)
add_library(tessery_platform STATIC ${TESSERY_PLATFORM_SOURCES})
target_link_libraries(tessery_platform PUBLIC tessery_core PkgConfig::GTK PkgConfig::WEBKIT ${CMAKE_DL_LIBS})

add_executable(tessery ${PROJECT_SOURCE_DIR}/src/main.cpp ${PROJECT_SOURCE_DIR}/src/lib/run.cpp)
target_link_libraries(tessery PRIVATE tessery_app tessery_platform tessery_page_files)

# Desktop integration: the program, its desktop entry, its metainfo for
# software centres and its hicolor icons.
include(GNUInstallDirs)
install(TARGETS tessery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/desktop/com.orvik.velmora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/com.orvik.velmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon IN ITEMS "32x32;32x32" "128x128;128x128" "128x128@2x;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME com.orvik.velmora.png)
endforeach()

# Redraws the packaging icons in icons/ (run by hand after changing the
# artwork: cmake --build build --target tessery_icons).
add_executable(tessery_icon_drawer EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/draw_icons.cpp)
target_link_libraries(tessery_icon_drawer PRIVATE tessery_context PkgConfig::GTK)
add_custom_target(tessery_icons
  COMMAND tessery_icon_drawer ${PROJECT_SOURCE_DIR}/icons
  COMMENT "Drawing the packaging icons")

# Debian's documents for the package: the copyright file as it is, the
# changelog and the manual page compressed as Debian keeps them (gzip -9n:
# no name, no time stamp, so two builds give the same bytes). The package's
# version has no Debian revision, which makes it a native package: its Debian
# changelog is changelog.gz, not changelog.Debian.gz.
find_program(TESSERY_GZIP gzip REQUIRED)
set(TESSERY_DOC_OUT ${CMAKE_BINARY_DIR}/doc)
set(TESSERY_DOC_GZ)
foreach(doc IN ITEMS changelog tessery.1)
  add_custom_command(
    OUTPUT ${TESSERY_DOC_OUT}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSERY_DOC_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/${doc} ${TESSERY_DOC_OUT}/${doc}
    COMMAND ${TESSERY_GZIP} -9nf ${TESSERY_DOC_OUT}/${doc}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${doc}
    VERBATIM)
  list(APPEND TESSERY_DOC_GZ ${TESSERY_DOC_OUT}/${doc}.gz)
endforeach()
add_custom_target(tessery_docs ALL DEPENDS ${TESSERY_DOC_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${TESSERY_DOC_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${TESSERY_DOC_OUT}/tessery.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
