# kit_tool(name SOURCES...): a console program of the kit, placed in the program folder's bin/
# (and installed there: cmake/KitInstall.cmake installs every target listed in KIT_TOOLS).
function(kit_tool name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kit_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIT_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY KIT_TOOLS ${name})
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
# Without KIT_FUZZ the sources still get a compile command (an object library nothing builds), so
# clang-tidy reads them with the rest of the tree.
function(kit_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KIT_FUZZ)
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()

# kit_benchmark(target): marks a benchmark program (run by hand, not by ctest). With
# KIT_BENCHMARKS=OFF it is left out of the default build; scripts/test.sh's sanitizer build
# does that, since nothing there runs it.
function(kit_benchmark target)
  if(NOT KIT_BENCHMARKS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()
