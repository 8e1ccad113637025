# The page's access rules: one declarative table turned into C++ at build time.

add_executable(access_table_gen ${CMAKE_CURRENT_LIST_DIR}/../tools/access_table_gen.cpp)

set(KORTH_ACCESS_RULES ${CMAKE_CURRENT_LIST_DIR}/../access/rules.txt)
set(KORTH_ACCESS_DATA ${CMAKE_CURRENT_BINARY_DIR}/access_rules_data.cpp)
add_custom_command(
  OUTPUT ${KORTH_ACCESS_DATA}
  COMMAND access_table_gen ${KORTH_ACCESS_RULES} ${KORTH_ACCESS_DATA}
  DEPENDS access_table_gen ${KORTH_ACCESS_RULES}
  COMMENT "Generating the access rule tables")

add_library(korth_access STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/access_rules.cpp ${KORTH_ACCESS_DATA})
target_include_directories(korth_access PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../include PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(korth_access PUBLIC weft_access)

add_executable(korth_access_tests ${CMAKE_CURRENT_LIST_DIR}/../tests/access_rules_test.cpp)
target_link_libraries(korth_access_tests PRIVATE korth_access GTest::gtest_main)
korth_discover_tests(korth_access_tests)

if(TARGET korth_context)
  target_link_libraries(korth_context PUBLIC korth_access)
endif()
