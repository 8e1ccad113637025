# The own-content rule: how a request path of the app's own scheme finds its asset, and the response's
# MIME type. Kept in a library of its own so the context's tests and benchmarks can use it without a
# window system.
pkg_check_modules(WEFT_ASSETS_GLIB REQUIRED IMPORTED_TARGET glib-2.0)

add_library(weft_assets STATIC
  src/asset_resolver.cpp
  src/mime.cpp
  src/utf8_lossy.cpp
)
target_include_directories(weft_assets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(weft_assets PRIVATE PkgConfig::WEFT_ASSETS_GLIB)

add_executable(weft_assets_tests tests/utf8_lossy_test.cpp)
target_include_directories(weft_assets_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(weft_assets_tests PRIVATE weft_assets GTest::gtest_main)
gtest_discover_tests(weft_assets_tests)
