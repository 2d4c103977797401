# The file operations on real file systems that the test mounts itself: a
# full tmpfs, ext4, btrfs and xfs images, a bind-mounted board, ACLs and
# user attributes, chattr flags, an ordinary user, and a FUSE file system
# of the test's own (fuse_test_fs.cpp). Needs root (CI runs as root); skips
# otherwise.
add_executable(fs_write_tool ${CMAKE_CURRENT_LIST_DIR}/fs_write_tool.cpp)
target_link_libraries(fs_write_tool PRIVATE tessery_core)

pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
set(fuse_test_fs "")
if(FUSE3_FOUND)
  add_executable(fuse_test_fs ${CMAKE_CURRENT_LIST_DIR}/fuse_test_fs.cpp)
  target_link_libraries(fuse_test_fs PRIVATE PkgConfig::FUSE3)
  set(fuse_test_fs $<TARGET_FILE:fuse_test_fs>)
endif()

foreach(case IN ITEMS in-place:hard-link in-place:owner-not-kept in-place:folder-without-create-rights
                     in-place:bind-mount new-file attributes reservation
                     copy-on-write:btrfs copy-on-write:xfs-reflink flags:ext4 flags:btrfs
                     append-only-folder fuse:links-refused fuse:mode-not-needed
                     fuse:narrowed-during-write fuse:writes-in-flight)
  add_test(NAME fs_write_disk.${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/fs_write_disk_test.sh ${case} $<TARGET_FILE:fs_write_tool>
                   "${fuse_test_fs}")
  set_tests_properties(fs_write_disk.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS disk)
endforeach()
