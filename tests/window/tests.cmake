# Unit tests of the app layer link it too (it has no toolkit code).
target_link_libraries(tessery_unit_tests PRIVATE tessery_app)

# The real program on displays of its own (each test starts its own Xvfb).
add_executable(host_send_close ${CMAKE_CURRENT_LIST_DIR}/host_send_close.cpp)
target_link_libraries(host_send_close PRIVATE PkgConfig::GTK)

foreach(case IN ITEMS window window-with-arguments missing-runtime missing-runtime-signal webdriver
                     one-window-per-board one-window-per-board-without-bus)
  add_test(NAME host_window.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/host_window_test.sh ${case} $<TARGET_FILE:tessery>
                   $<TARGET_FILE:host_send_close> ${CMAKE_BINARY_DIR}/window-test-output)
  set_tests_properties(host_window.${case} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 LABELS window)
endforeach()
foreach(case IN ITEMS one-window-per-board-as-user-root-folder one-window-per-board-as-user-root-lock
                     one-window-per-board-as-user-bus-only one-window-per-board-read-only
                     second-start-unanswered web-process-killed-at-start)
  add_test(NAME host_ending.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/host_ending_test.sh ${case} $<TARGET_FILE:tessery>
                   $<TARGET_FILE:host_send_close> ${CMAKE_BINARY_DIR}/window-test-output)
  set_tests_properties(host_ending.${case} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 LABELS window)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/bridge_tests.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/ops_tests.cmake OPTIONAL)

# Pieces of the platform layer that need no display: the protocols' request
# reading over streams of our own, the application folders, the reload budget.
add_executable(host_platform_tests ${CMAKE_CURRENT_LIST_DIR}/host_platform_test.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/platform_reload_budget_test.cpp)
target_link_libraries(host_platform_tests PRIVATE tessery_platform GTest::gtest GTest::gtest_main)
gtest_discover_tests(host_platform_tests DISCOVERY_TIMEOUT 60)
