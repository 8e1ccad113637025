# The host's supervisor, page commands, navigation guard, second start and CLI sync: plain code that
# the app's hooks call, kept apart from the window so tests reach it without one.
find_package(OpenSSL REQUIRED)

set(KORTH_HOST_CORE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
add_library(korth_host_core STATIC
  ${KORTH_HOST_CORE_DIR}/src/console.cpp
  ${KORTH_HOST_CORE_DIR}/src/host_state.cpp
  ${KORTH_HOST_CORE_DIR}/src/duration_format.cpp
  ${KORTH_HOST_CORE_DIR}/src/server_supervisor.cpp
  ${KORTH_HOST_CORE_DIR}/src/page_commands.cpp
  ${KORTH_HOST_CORE_DIR}/src/navigation_guard.cpp
  ${KORTH_HOST_CORE_DIR}/src/web_url.cpp
  ${KORTH_HOST_CORE_DIR}/src/store_file.cpp
  ${KORTH_HOST_CORE_DIR}/src/deep_links.cpp
  ${KORTH_HOST_CORE_DIR}/src/exit_signals.cpp
  ${KORTH_HOST_CORE_DIR}/src/cli_sync.cpp)
target_include_directories(korth_host_core PUBLIC ${KORTH_HOST_CORE_DIR}/src)
target_link_libraries(korth_host_core PUBLIC weft nlohmann_json::nlohmann_json OpenSSL::Crypto)

add_executable(korth_host_core_tests
  ${KORTH_HOST_CORE_DIR}/tests/host_state_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/duration_format_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/server_supervisor_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/page_commands_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/navigation_guard_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/cli_sync_test.cpp
  ${KORTH_HOST_CORE_DIR}/tests/deep_links_test.cpp)
target_link_libraries(korth_host_core_tests PRIVATE korth_host_core GTest::gtest_main)
target_include_directories(korth_host_core_tests PRIVATE ${CMAKE_SOURCE_DIR}/framework/tests)
target_compile_definitions(korth_host_core_tests PRIVATE TEST_SIDECAR="$<TARGET_FILE:weft_test_sidecar>")
add_dependencies(korth_host_core_tests weft_test_sidecar)
gtest_discover_tests(korth_host_core_tests)

# The hooks the app hands to the framework, and their tests through a headless app.
if(TARGET korth_host)
  target_sources(korth_host PRIVATE ${KORTH_HOST_CORE_DIR}/src/host_hooks.cpp)
  target_link_libraries(korth_host PUBLIC korth_host_core)
  add_executable(korth_host_hooks_tests ${KORTH_HOST_CORE_DIR}/tests/host_hooks_test.cpp)
  target_link_libraries(korth_host_hooks_tests PRIVATE korth_host GTest::gtest_main)
  add_dependencies(korth_host_hooks_tests zelvo-cli)  # install_cli copies the bundled program
  gtest_discover_tests(korth_host_hooks_tests)
endif()
