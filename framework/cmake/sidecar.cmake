# Sidecar processes: spawn a program shipped beside the executable, read its output line by line, stop it.
# Also the record of files handed to the page, which commands reading files for the page consult.
add_library(weft_sidecar STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/sidecar.cpp ${CMAKE_CURRENT_LIST_DIR}/../src/handed_over_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/single_instance.cpp)
target_include_directories(weft_sidecar PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(weft_sidecar PUBLIC Threads::Threads nlohmann_json::nlohmann_json)

# A small program the sidecar and supervisor tests start in place of the real server.
add_executable(weft_test_sidecar ${CMAKE_CURRENT_LIST_DIR}/../tests/test_sidecar_program.cpp)

add_executable(weft_sidecar_tests ${CMAKE_CURRENT_LIST_DIR}/../tests/sidecar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/single_instance_test.cpp)
target_link_libraries(weft_sidecar_tests PRIVATE weft_sidecar GTest::gtest_main)
target_compile_definitions(weft_sidecar_tests PRIVATE TEST_SIDECAR="$<TARGET_FILE:weft_test_sidecar>")
add_dependencies(weft_sidecar_tests weft_test_sidecar)
gtest_discover_tests(weft_sidecar_tests)
