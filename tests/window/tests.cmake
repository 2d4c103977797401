# Unit tests of the app layer link it too (it has no toolkit code).
target_link_libraries(tessery_unit_tests PRIVATE tessery_app)
