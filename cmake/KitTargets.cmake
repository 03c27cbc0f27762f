# kit_tool(name SOURCES...): a console program of the kit, placed in the program folder's bin/
# (and installed there: cmake/KitInstall.cmake installs every target listed in KIT_TOOLS).
function(kit_tool name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kit_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIT_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY KIT_TOOLS ${name})
endfunction()

# kit_test_code_sanitizers(target): in the sanitizer build, a test program's own code is checked
# by AddressSanitizer and left out of UndefinedBehaviorSanitizer, which instruments the code it
# tests: every library and tool of the kit, built whole with both. Its checks on GoogleTest's
# expanded assertions were a sixth of that build's compile time and guard no code the kit ships.
function(kit_test_code_sanitizers target)
  if(KIT_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# kit_test(name SOURCES... LIBS libs...): a GoogleTest program registered with CTest. With
# BUILD_TESTING=OFF the target still exists (so the lines after it that add to it keep working)
# but is left out of the default build and not registered.
function(kit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(BUILD_TESTING)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE kit_warnings ${T_LIBS} GTest::gtest GTest::gtest_main)
  # The test programs' own code is compiled without optimisation: at -O2 it was most of the
  # build's time, and the code under test comes from the libraries, built as the kit ships them.
  target_compile_options(${name} PRIVATE -O0)
  kit_test_code_sanitizers(${name})
  target_compile_definitions(${name} PRIVATE
    KIT_DIR="${KIT_DIR}" KIT_BIN_DIR="${KIT_BIN_DIR}"
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(TARGET kit_test_pch)
    set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kit_test_pch)
    target_compile_options(${name} PRIVATE -fPIC)
  endif()
  if(BUILD_TESTING)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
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
# KIT_BENCHMARKS=OFF or BUILD_TESTING=OFF it is left out of the default build; scripts/test.sh's
# sanitizer build does that, since nothing there runs it.
function(kit_benchmark target)
  if(NOT KIT_BENCHMARKS OR NOT BUILD_TESTING)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# kit_tree_targets(out): every target that the source tree's CMakeLists files define, in `out`.
function(kit_tree_targets out)
  set(folders ${CMAKE_SOURCE_DIR})
  set(all)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# With BUILD_TESTING=OFF (a deferred call at the end of the top-level CMakeLists): leaves out of
# the default build every program and library that only tests, benchmarks or fuzzers need, so
# that whatever a module adds by the tree's conventions is covered without a line of its own:
# a target with a source in a tests/, testing/, bench/ or fuzz/ folder, and a target that links
# one of those, GoogleTest, Google Benchmark or Qt Test. The kit's programs must stay in; a
# program that would be left out stops the configuration.
function(kit_leave_out_harnesses)
  kit_tree_targets(all_targets)
  set(candidates)
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND candidates ${target})
    endif()
  endforeach()

  set(harnesses)
  foreach(target IN LISTS candidates)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_tree)
      if(NOT in_tree)
        continue()
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      if(relative MATCHES "(^|/)(tests|testing|bench|fuzz)/")
        list(APPEND harnesses ${target})
        break()
      endif()
    endforeach()
  endforeach()

  # Whatever links a harness or a test framework is one too, until nothing more is found.
  set(found TRUE)
  while(found)
    set(found FALSE)
    foreach(target IN LISTS candidates)
      if(target IN_LIST harnesses)
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link IN_LIST harnesses OR link MATCHES "^(GTest::|benchmark::|Qt6?::Test$)")
          list(APPEND harnesses ${target})
          set(found TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()

  get_property(kit_programs GLOBAL PROPERTY KIT_TOOLS)
  list(APPEND kit_programs Velmora_Sound_Compiler)
  foreach(target IN LISTS harnesses)
    if(target IN_LIST kit_programs)
      message(FATAL_ERROR "${target} is a program of the kit but looks like a test harness "
                          "(a source in tests/, testing/, bench/ or fuzz/, or a test library)")
    endif()
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endforeach()
endfunction()

# Shared precompiled headers (KIT_PCH, gcc builds; not for the clang fuzzer build). Parsing
# GoogleTest and Qt Widgets is most of the compile time of a test or a widget source, so each is
# compiled once into a header that every such target reuses (REUSE_FROM): kit_test_pch for every
# kit_test program, kit_qt_pch for every other target that links Qt6::Widgets. gcc takes a
# precompiled header only when the options that shape code match, so both are made position
# independent (as Qt wants its users to be) and every test program is compiled so too; with
# -Winvalid-pch a mismatch shows as a warning (an error with KIT_WERROR) rather than a silently
# slower build. scripts/lint.sh reads the sources without them, so a missing include still shows.
function(kit_add_shared_pch)
  if(NOT KIT_PCH OR KIT_FUZZ)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(source ${CMAKE_BINARY_DIR}/kit_pch/kit_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only here to compile the shared precompiled header.\n")
  set(std_headers <algorithm> <cstdint> <cstring> <filesystem> <fstream> <map> <memory>
                  <optional> <sstream> <string> <string_view> <vector>)

  add_library(kit_test_pch OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(kit_test_pch PRIVATE kit_warnings GTest::gtest)
  target_compile_options(kit_test_pch PRIVATE -fPIC -O0)
  kit_test_code_sanitizers(kit_test_pch)
  target_precompile_headers(kit_test_pch PRIVATE <gtest/gtest.h> ${std_headers})

  add_library(kit_qt_pch OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(kit_qt_pch PRIVATE kit_warnings Qt6::Widgets)
  target_precompile_headers(kit_qt_pch PRIVATE
    <QAbstractTableModel> <QAction> <QComboBox> <QDialog> <QHeaderView> <QLabel> <QLayout>
    <QMainWindow> <QMenu> <QObject> <QPainter> <QPushButton> <QString> <QStringList>
    <QTableView> <QTimer> <QWidget> ${std_headers})
endfunction()

# A deferred call at the end of the top-level CMakeLists: every target that links Qt6::Widgets
# and has no precompiled header yet reuses kit_qt_pch.
function(kit_use_shared_pch)
  if(NOT TARGET kit_qt_pch)
    return()
  endif()
  kit_tree_targets(all_targets)
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR
       target MATCHES "^kit_(qt|test)_pch$")
      continue()
    endif()
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT reused AND NOT own AND "Qt6::Widgets" IN_LIST links)
      set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kit_qt_pch)
    endif()
  endforeach()
endfunction()
