# Sealing texts with a key kept in the desktop's secret service.
pkg_check_modules(WEFT_SECRET_DEPS REQUIRED IMPORTED_TARGET libsecret-1 libsodium)
add_library(weft_secret STATIC ${WEFT_SERVICES_SRC}/secret_envelope.cpp ${WEFT_SERVICES_SRC}/secret_keyring.cpp)
target_include_directories(weft_secret PUBLIC ${WEFT_DIR}/src ${WEFT_DIR}/include)
target_link_libraries(weft_secret PUBLIC PkgConfig::WEFT_SECRET_DEPS nlohmann_json::nlohmann_json Threads::Threads)
set_target_properties(weft_secret PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(TARGET weft)
  target_link_libraries(weft PRIVATE weft_secret)
endif()

add_executable(weft_secret_tests ${WEFT_DIR}/tests/secret_test.cpp)
target_link_libraries(weft_secret_tests PRIVATE weft_secret GTest::gtest_main)
gtest_discover_tests(weft_secret_tests TEST_FILTER -Keyring*:SecretBus*)

# The keyring path against a real secret service on a private session bus, when one can be started.
find_program(WEFT_DBUS_RUN_SESSION dbus-run-session)
find_program(WEFT_KEYRING_DAEMON gnome-keyring-daemon)
if(WEFT_DBUS_RUN_SESSION AND WEFT_KEYRING_DAEMON)
  add_test(NAME weft_secret_keyring_tests
           COMMAND ${WEFT_DBUS_RUN_SESSION} -- ${WEFT_DIR}/tests/tools/with_keyring.sh
                   $<TARGET_FILE:weft_secret_tests> --gtest_filter=Keyring*)
endif()
if(WEFT_DBUS_RUN_SESSION)
  add_test(NAME weft_secret_bare_bus_tests
           COMMAND ${WEFT_DBUS_RUN_SESSION} --config-file=${WEFT_DIR}/tests/tools/bare_session_bus.conf --
                   env WEFT_BARE_BUS=1 $<TARGET_FILE:weft_secret_tests> --gtest_filter=SecretBus*)
endif()
