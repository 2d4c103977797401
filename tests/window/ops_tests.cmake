# The window and event operations in the real program, on displays of their
# own with openbox as the window manager.
foreach(case IN ITEMS pin close-held close-any close-unlisten)
  add_test(NAME ops_window.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/ops_window_test.sh ${case} $<TARGET_FILE:tessery>
                   $<TARGET_FILE:host_send_close>)
  set_tests_properties(ops_window.${case} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 LABELS window)
endforeach()

# The opener through the desktop's launcher, against a fixture desktop (no
# display needed).
add_executable(ops_launcher_tests ${CMAKE_CURRENT_LIST_DIR}/ops_launcher_test.cpp)
target_link_libraries(ops_launcher_tests PRIVATE tessery_platform GTest::gtest)
target_compile_definitions(ops_launcher_tests PRIVATE TESSERY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(ops_launcher_tests DISCOVERY_TIMEOUT 60)
