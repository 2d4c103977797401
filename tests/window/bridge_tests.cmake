# The page's bridge in the real program (both transports, the delivery
# function), on a display of its own through WebKitWebDriver.
add_test(NAME bridge_window.session
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/bridge_window_test.sh $<TARGET_FILE:tessery>)
set_tests_properties(bridge_window.session PROPERTIES TIMEOUT 240 LABELS window)
