# The access authority and the stock services, kept apart from the framework core's own build lines.

add_library(weft_access STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/access_authority.cpp)
target_include_directories(weft_access PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(weft_access PUBLIC nlohmann_json::nlohmann_json)
set_target_properties(weft_access PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(TARGET weft)
  target_link_libraries(weft PUBLIC weft_access)
endif()

add_executable(weft_access_tests ${CMAKE_CURRENT_LIST_DIR}/../tests/access_authority_test.cpp)
target_link_libraries(weft_access_tests PRIVATE weft_access GTest::gtest_main)
gtest_discover_tests(weft_access_tests)

# Service engines: plain C++ over GLib/libsoup/libsodium, no GTK, so they test without a display.
pkg_check_modules(WEFT_SVC_DEPS REQUIRED IMPORTED_TARGET libsoup-3.0 gio-2.0 libsodium)
set(WEFT_SERVICES_SRC ${CMAKE_CURRENT_LIST_DIR}/../src/services)
add_library(weft_service_engines STATIC
  ${WEFT_SERVICES_SRC}/atomic_file.cpp
  ${WEFT_SERVICES_SRC}/store_engine.cpp
  ${WEFT_SERVICES_SRC}/http_fetch.cpp
  ${WEFT_SERVICES_SRC}/minisign.cpp
  ${WEFT_SERVICES_SRC}/semver.cpp
  ${WEFT_SERVICES_SRC}/updater_engine.cpp
  ${WEFT_SERVICES_SRC}/os_info.cpp
  ${WEFT_SERVICES_SRC}/window_state.cpp
)
target_include_directories(weft_service_engines PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(weft_service_engines PUBLIC weft_access PkgConfig::WEFT_SVC_DEPS Threads::Threads)
set_target_properties(weft_service_engines PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_executable(weft_service_engine_tests
  ${CMAKE_CURRENT_LIST_DIR}/../tests/store_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/http_fetch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/semver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/updater_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/os_window_state_test.cpp
)
target_link_libraries(weft_service_engine_tests PRIVATE weft_service_engines GTest::gtest_main)
target_compile_definitions(weft_service_engine_tests PRIVATE WEFT_MAKER_SERVICES_DIR="${CMAKE_SOURCE_DIR}/standin/maker-services")
gtest_discover_tests(weft_service_engine_tests)
