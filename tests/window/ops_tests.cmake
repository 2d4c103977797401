# The window and event operations in the real program, on displays of their
# own with openbox as the window manager.
foreach(case IN ITEMS pin close-held close-any close-unlisten)
  add_test(NAME ops_window.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/ops_window_test.sh ${case} $<TARGET_FILE:tessery>
                   $<TARGET_FILE:host_send_close>)
  set_tests_properties(ops_window.${case} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 LABELS window)
endforeach()
