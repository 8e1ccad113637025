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
