# The access authority and the stock services, kept apart from the framework core's own build lines.
set(WEFT_DIR ${PROJECT_SOURCE_DIR}/framework)
set(WEFT_SERVICES_SRC ${WEFT_DIR}/src/services)

add_library(weft_access STATIC ${WEFT_DIR}/src/access_authority.cpp)
target_include_directories(weft_access PUBLIC ${WEFT_DIR}/include)
target_link_libraries(weft_access PUBLIC nlohmann_json::nlohmann_json)
set_target_properties(weft_access PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_executable(weft_access_tests ${WEFT_DIR}/tests/access_authority_test.cpp)
target_link_libraries(weft_access_tests PRIVATE weft_access GTest::gtest_main)
gtest_discover_tests(weft_access_tests)

# Service engines: plain C++ over GLib/libsoup/libsodium, no GTK, so they test without a display.
pkg_check_modules(WEFT_SVC_DEPS REQUIRED IMPORTED_TARGET libsoup-3.0 gio-2.0 libsodium)
add_library(weft_service_engines STATIC
  ${WEFT_SERVICES_SRC}/atomic_file.cpp
  ${WEFT_SERVICES_SRC}/store_engine.cpp
  ${WEFT_SERVICES_SRC}/http_fetch.cpp
  ${WEFT_SERVICES_SRC}/minisign.cpp
  ${WEFT_DIR}/src/semver.cpp
  ${WEFT_SERVICES_SRC}/updater_engine.cpp
  ${WEFT_SERVICES_SRC}/os_info.cpp
  ${WEFT_SERVICES_SRC}/window_state.cpp
  ${WEFT_SERVICES_SRC}/url_opening.cpp
)
target_include_directories(weft_service_engines PUBLIC ${WEFT_DIR}/src)
target_link_libraries(weft_service_engines PUBLIC weft_access PkgConfig::WEFT_SVC_DEPS Threads::Threads)
set_target_properties(weft_service_engines PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_executable(weft_service_engine_tests
  ${WEFT_DIR}/tests/store_engine_test.cpp
  ${WEFT_DIR}/tests/http_fetch_test.cpp
  ${WEFT_DIR}/tests/semver_test.cpp
  ${WEFT_DIR}/tests/updater_engine_test.cpp
  ${WEFT_DIR}/tests/os_window_state_test.cpp
  ${WEFT_DIR}/tests/outside_links_test.cpp
)
target_link_libraries(weft_service_engine_tests PRIVATE weft_service_engines GTest::gtest_main)
target_compile_definitions(weft_service_engine_tests PRIVATE WEFT_MAKER_SERVICES_DIR="${PROJECT_SOURCE_DIR}/standin/maker-services")
gtest_discover_tests(weft_service_engine_tests)

# The services themselves are parts of the framework library: they need its app handle and windows.
if(TARGET weft)
  set(WEFT_PAGE_SCRIPTS
    ${WEFT_DIR}/page/clipboard-manager.js ${WEFT_DIR}/page/deep-link.js ${WEFT_DIR}/page/dialog.js
    ${WEFT_DIR}/page/http.js ${WEFT_DIR}/page/notification.js ${WEFT_DIR}/page/opener.js ${WEFT_DIR}/page/os.js
    ${WEFT_DIR}/page/process.js ${WEFT_DIR}/page/secret.js ${WEFT_DIR}/page/shell.js ${WEFT_DIR}/page/store.js ${WEFT_DIR}/page/updater.js
    ${WEFT_DIR}/page/window-state.js ${WEFT_DIR}/page/opener_links.js)
  set(WEFT_PAGE_SCRIPTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/service_page_scripts_text.cpp)
  add_custom_command(
    OUTPUT ${WEFT_PAGE_SCRIPTS_CPP}
    COMMAND ${CMAKE_COMMAND} "-DINPUTS=${WEFT_PAGE_SCRIPTS}" -DOUTPUT=${WEFT_PAGE_SCRIPTS_CPP}
            -P ${WEFT_DIR}/cmake/embed_page_scripts.cmake
    DEPENDS ${WEFT_PAGE_SCRIPTS} ${WEFT_DIR}/cmake/embed_page_scripts.cmake
    COMMENT "Embedding the services' page scripts"
    VERBATIM)

  pkg_check_modules(WEFT_SVC_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 gdk-pixbuf-2.0)
  target_sources(weft PRIVATE
    ${WEFT_SERVICES_SRC}/plugin_support.cpp
    ${WEFT_SERVICES_SRC}/gtk_window_access.cpp
    ${WEFT_SERVICES_SRC}/drag_drop.cpp
    ${WEFT_SERVICES_SRC}/core_services.cpp
    ${WEFT_SERVICES_SRC}/core_window_services.cpp
    ${WEFT_SERVICES_SRC}/os_service.cpp
    ${WEFT_SERVICES_SRC}/window_state_service.cpp
    ${WEFT_SERVICES_SRC}/store_service.cpp
    ${WEFT_SERVICES_SRC}/dialog_service.cpp
    ${WEFT_SERVICES_SRC}/shell_service.cpp
    ${WEFT_SERVICES_SRC}/process_service.cpp
    ${WEFT_SERVICES_SRC}/small_services.cpp
    ${WEFT_SERVICES_SRC}/http_service.cpp
    ${WEFT_SERVICES_SRC}/notification_service.cpp
    ${WEFT_SERVICES_SRC}/updater_service.cpp
    ${WEFT_SERVICES_SRC}/secret_service.cpp
    ${WEFT_SERVICES_SRC}/service_page_scripts.cpp
    ${WEFT_PAGE_SCRIPTS_CPP})
  target_include_directories(weft PRIVATE ${WEFT_SERVICES_SRC})
  target_link_libraries(weft PUBLIC weft_access PRIVATE weft_service_engines PkgConfig::WEFT_SVC_GTK)
endif()

include(${WEFT_DIR}/cmake/secret.cmake)

# End-to-end helper: a stand-in for the desktop's notification service.
add_executable(weft-fake-notifyd ${WEFT_DIR}/tests/tools/fake_notification_daemon.cpp)
target_link_libraries(weft-fake-notifyd PRIVATE PkgConfig::WEFT_SVC_DEPS)

if(TARGET weft)
  add_executable(weft_service_command_tests ${WEFT_DIR}/tests/service_commands_test.cpp)
  target_include_directories(weft_service_command_tests PRIVATE ${WEFT_DIR}/tests)
  target_link_libraries(weft_service_command_tests PRIVATE weft GTest::gtest_main)
  gtest_discover_tests(weft_service_command_tests)
endif()

# End-to-end helpers: a window that offers files for dragging onto the app.
if(TARGET weft)
  add_executable(weft-drag-source ${WEFT_DIR}/tests/tools/drag_source.cpp)
  target_link_libraries(weft-drag-source PRIVATE PkgConfig::WEFT_SVC_GTK)
  # And one that captures the whole display, menus included.
  add_executable(weft-screen-shot ${WEFT_DIR}/tests/tools/screen_shot.cpp)
  target_link_libraries(weft-screen-shot PRIVATE PkgConfig::WEFT_SVC_GTK)
endif()
