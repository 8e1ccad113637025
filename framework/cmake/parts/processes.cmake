# Processes and instances: sidecar programs shipped beside the executable (spawn, line-mode output,
# stop) and one running instance per user (a later start hands over its arguments). The window-free
# parts are a library of their own so tests reach them without a display.
set(WEFT_PROCESSES_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
add_library(weft_processes STATIC
  ${WEFT_PROCESSES_DIR}/src/sidecar.cpp
  ${WEFT_PROCESSES_DIR}/src/single_instance.cpp)
target_include_directories(weft_processes PUBLIC ${WEFT_PROCESSES_DIR}/include)
target_link_libraries(weft_processes PUBLIC Threads::Threads nlohmann_json::nlohmann_json)

# The single-instance service, and the way out to the browser for links that leave the app.
target_sources(weft PRIVATE ${WEFT_PROCESSES_DIR}/src/single_instance_service.cpp ${WEFT_PROCESSES_DIR}/src/browser.cpp)
target_link_libraries(weft PUBLIC weft_processes)

# A small program the sidecar and supervisor tests start in place of the real server.
add_executable(weft_test_sidecar ${WEFT_PROCESSES_DIR}/tests/test_sidecar_program.cpp)

add_executable(weft_processes_tests ${WEFT_PROCESSES_DIR}/tests/sidecar_test.cpp
  ${WEFT_PROCESSES_DIR}/tests/single_instance_test.cpp)
target_link_libraries(weft_processes_tests PRIVATE weft_processes GTest::gtest_main)
target_compile_definitions(weft_processes_tests PRIVATE TEST_SIDECAR="$<TARGET_FILE:weft_test_sidecar>")
add_dependencies(weft_processes_tests weft_test_sidecar)
gtest_discover_tests(weft_processes_tests)
