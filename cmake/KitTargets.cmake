# kit_tool(name SOURCES...): a console program of the kit, placed in the program folder's bin/.
function(kit_tool name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kit_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIT_BIN_DIR})
endfunction()

# kit_test(name SOURCES... LIBS libs...): a GoogleTest program registered with CTest.
function(kit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kit_warnings ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KIT_DIR="${KIT_DIR}" KIT_BIN_DIR="${KIT_BIN_DIR}"
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# kit_fuzzer(name SOURCES... LIBS libs...): a libFuzzer target, built only with KIT_FUZZ=ON (clang).
# All of them hang off the `fuzzers` target; scripts/test.sh runs each for a fixed time.
function(kit_fuzzer name)
  if(NOT KIT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
