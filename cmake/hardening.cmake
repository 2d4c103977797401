# Debian's hardening for release builds: the flags dpkg-buildflags gives with
# every hardening feature on (fortified C library calls, the stack protector,
# read-only relocations bound at start-up, format-string checks), and a
# position-independent executable. Debug and sanitizer builds keep their own
# flags: fortification needs optimisation, and the sanitizers bring their own
# checks.
option(TESSERY_HARDENING "Build release types with Debian's hardening flags (dpkg-buildflags)" ON)

if(TESSERY_HARDENING AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT TESSERY_SANITIZE AND NOT TESSERY_SANITIZE_THREAD)
  find_program(TESSERY_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${TESSERY_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
