# Benchmarks that need the page files or the toolkit.
if(TARGET tessery_page_files)
  add_executable(host_page_serving_bench ${CMAKE_CURRENT_LIST_DIR}/host/page_serving_bench.cpp)
  target_link_libraries(host_page_serving_bench PRIVATE tessery_page_files benchmark::benchmark)
endif()
if(TARGET tessery_platform)
  add_executable(host_startup_probe ${CMAKE_CURRENT_LIST_DIR}/host/startup_probe.cpp
                                    ${PROJECT_SOURCE_DIR}/src/lib/run.cpp)
  target_include_directories(host_startup_probe PRIVATE ${PROJECT_SOURCE_DIR}/src/lib)
  target_link_libraries(host_startup_probe PRIVATE tessery_app tessery_platform tessery_page_files)
  add_executable(host_minimal_window ${CMAKE_CURRENT_LIST_DIR}/host/minimal_window.cpp)
  target_link_libraries(host_minimal_window PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
  add_executable(host_startup_bench ${CMAKE_CURRENT_LIST_DIR}/host/startup_bench.cpp)
endif()
