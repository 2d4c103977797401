# The file operations on real file systems that the test mounts itself: a
# full tmpfs, a bind-mounted board, ACLs and user attributes, an ordinary
# user. Needs root (CI runs as root); skips otherwise.
add_executable(fs_write_tool ${CMAKE_CURRENT_LIST_DIR}/fs_write_tool.cpp)
target_link_libraries(fs_write_tool PRIVATE tessery_core)

foreach(case IN ITEMS in-place:hard-link in-place:owner-not-kept in-place:folder-without-create-rights
                     in-place:bind-mount new-file attributes reservation)
  add_test(NAME fs_write_disk.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/fs_write_disk_test.sh ${case} $<TARGET_FILE:fs_write_tool>)
  set_tests_properties(fs_write_disk.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS disk)
endforeach()
