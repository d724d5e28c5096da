# Helpers shared by every folder of the suite.

# suite_library(<name> <SHARED|STATIC|MODULE> SOURCES ... [INCLUDE dir] [LINKS ...])
# Builds a library with hidden symbols; <NAME>_BUILD is defined while it compiles,
# so its public header marks the exports visible.
function(suite_library name kind)
  cmake_parse_arguments(ARG "" "INCLUDE" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILD)
  if(ARG_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  endif()
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
  endif()
endfunction()

# suite_test(<name> SOURCES ... [LINKS ...] [ENV var=value ...] [SHARDS n])
# One GoogleTest executable. CTest runs it as `n` tests (default 1), each one process
# running its share of the test cases (GoogleTest's sharding), so a program starts a
# few times rather than once per case. In Debug builds the test sources themselves
# compile without optimisation; the code under test keeps its flags. The main function
# (support/testing/src/gtest_main.cpp) gives each program a temporary folder of its own
# and exits with 77 when tests were skipped, which CTest then shows as skipped.
function(suite_test name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LINKS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest suite_gtest_main suite_tempdir)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test_name ${name})
    set(env ${ARG_ENV})
    if(ARG_SHARDS GREATER 1)
      set(test_name ${name}.${shard})
      list(APPEND env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_color=no
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
    if(env)
      set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()

# suite_skipped_test(<name> <reason>)
# Registers `name` as a test that is skipped for `reason` (a tool missing when the build
# was configured, and the package that brings it), so CTest lists it as not run rather
# than leaving it out; with SUITE_SKIP_LOG set the reason is added to that file.
function(suite_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c
    "printf '%s\\n' \"$1\"; [ -z \"$SUITE_SKIP_LOG\" ] || printf '%s\\n' \"$1\" >>\"$SUITE_SKIP_LOG\"; exit 77"
    skip "${name}: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# suite_fuzzer(<name> SOURCES ... [LINKS ...])
# A libFuzzer target, built only when SUITE_FUZZ is on under clang (the ci preset: its
# code is compiled with -fsanitize=fuzzer-no-link, so tests and fuzz targets share one
# build). The target `fuzzers` builds them all; scripts/test runs each one briefly.
function(suite_fuzzer name)
  if(NOT SUITE_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} suite_tempdir)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# suite_public_header(<include dir> <header file name>)
# Registers a public header; each one is compiled once as C99 so its C linkage stays true.
function(suite_public_header dir header)
  set_property(GLOBAL APPEND PROPERTY SUITE_PUBLIC_HEADERS "${dir}|${header}")
endfunction()

function(suite_finish_header_checks)
  if(NOT SUITE_TESTS)
    return()
  endif()
  get_property(headers GLOBAL PROPERTY SUITE_PUBLIC_HEADERS)
  if(NOT headers)
    return()
  endif()
  set(sources "")
  set(dirs "")
  foreach(entry IN LISTS headers)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 dir)
    list(GET parts 1 header)
    string(MAKE_C_IDENTIFIER "${header}" id)
    set(file ${CMAKE_BINARY_DIR}/header_checks/${id}.c)
    file(CONFIGURE OUTPUT ${file} CONTENT
      "#include <${header}>\n#include <${header}>\nint suite_header_check_${id}(void) { return 0; }\n")
    list(APPEND sources ${file})
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  add_library(c_header_checks STATIC ${sources})
  target_include_directories(c_header_checks PRIVATE ${dirs})
  set_target_properties(c_header_checks PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  target_compile_options(c_header_checks PRIVATE -pedantic-errors -Werror)
endfunction()
