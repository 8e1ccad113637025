# Quitting: the exit sequence waits for the web engine's helper processes, found among this
# process's children.
set(WEFT_ENGINE_END_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
target_sources(weft PRIVATE ${WEFT_ENGINE_END_DIR}/src/child_processes.cpp)

add_executable(weft_child_process_tests ${WEFT_ENGINE_END_DIR}/tests/child_processes_test.cpp
  ${WEFT_ENGINE_END_DIR}/src/child_processes.cpp)
target_include_directories(weft_child_process_tests PRIVATE ${WEFT_ENGINE_END_DIR}/src)
target_link_libraries(weft_child_process_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(weft_child_process_tests)

# End-to-end helper: asks a window to close the way a window manager's close button does.
pkg_check_modules(WEFT_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(weft-close-window ${WEFT_ENGINE_END_DIR}/tests/tools/close_window.cpp)
target_link_libraries(weft-close-window PRIVATE PkgConfig::WEFT_X11)
