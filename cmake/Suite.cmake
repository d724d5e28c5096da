# Helpers shared by every folder of the suite.

include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)

# The program folder of an installed suite, under the install prefix: the programs, the
# libraries, the plug-ins and their data files together, as in the build's bin folder.
set(SUITE_INSTALL_DIR bin)

# suite_install_data(<file>... [DESTINATION <folder in the program folder>])
# Installs data files that the build writes into its bin folder.
function(suite_install_data)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  set(destination ${SUITE_INSTALL_DIR})
  if(ARG_DESTINATION)
    set(destination ${SUITE_INSTALL_DIR}/${ARG_DESTINATION})
  endif()
  install(FILES ${ARG_UNPARSED_ARGUMENTS} DESTINATION ${destination})
endfunction()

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

# suite_unity(<target>)
# With SUITE_UNITY on, a library's files compile in batches (suite_unity_batches).
function(suite_unity target)
  if(SUITE_UNITY)
    suite_unity_batches(${target})
  endif()
endfunction()

# suite_unity_batches(<target>)
# Compiles the target's files in batches of eight (a unity build), so their headers and
# the code their templates and inline functions make are compiled once per batch. A file's
# batch follows from its place in the target's list, so a file taken out of its batch leaves
# the other batches as they were. Files whose own names clash with a neighbour's are listed
# in cmake/UnitySkip.cmake: those in SUITE_UNITY_APART share batches only with one another,
# neighbours in the target's list going to different batches; those in SUITE_UNITY_ALONE
# compile alone. Call it in the folder that made the target.
function(suite_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    list(APPEND files ${source})
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(index 0)
  set(apart "")
  foreach(source IN LISTS files)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
    if(path IN_LIST SUITE_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      list(APPEND apart -)
    elseif(path IN_LIST SUITE_UNITY_APART)
      list(APPEND apart ${source})
    else()
      math(EXPR batch "${index} / 8")
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_${batch})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  # The files set aside are dealt out to their batches in turn; one that compiles alone
  # keeps its turn, so the others stay where they were.
  list(LENGTH apart count)
  math(EXPR batches "(${count} + 7) / 8")
  set(index 0)
  foreach(source IN LISTS apart)
    if(NOT source STREQUAL "-")
      math(EXPR batch "${index} % ${batches}")
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_apart_${batch})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# suite_links_qt(<out> <link item>...)
# Sets <out> to TRUE when the link items bring Qt's usage requirements (its definitions and
# -fPIC), directly or through the interface of a linked target.
function(suite_links_qt out)
  set(seen "")
  set(queue ${ARGN})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^Qt6::")
      set(found TRUE)
      break()
    endif()
    if(item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# suite_gtest_pch(<test program> <link item>...)
# The GoogleTest header is precompiled once for the test programs without Qt and once for
# those with it (a precompiled header must be used with the flags it was made with), by a
# program that does nothing else; each test program reuses one of the two.
function(suite_gtest_pch name)
  suite_links_qt(qt ${ARGN})
  set(host suite_gtest_pch)
  if(qt)
    set(host suite_gtest_pch_qt)
  endif()
  if(NOT TARGET ${host})
    set(main ${CMAKE_BINARY_DIR}/${host}.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
    add_executable(${host} ${main})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    if(qt)
      target_link_libraries(${host} PRIVATE Qt6::Core)
    endif()
    target_compile_options(${host} PRIVATE $<$<CONFIG:Debug>:-O0>)
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h>)
    set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${host})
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
  suite_gtest_pch(${name} ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(SUITE_UNITY_TESTS)
    suite_unity_batches(${name})
  endif()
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

# suite_all_targets(<dir> <out>)
# Sets <out> to the targets made under <dir> and the folders below it.
function(suite_all_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    suite_all_targets(${subdir} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every program built from a source in a bench/ folder is a benchmark. The target
# `benchmarks` builds them all (and only it, with SUITE_BENCHMARKS off), and benchmarks.txt
# in the build folder lists each one's name, path and that source (from the top of the
# tree), one a line, for scripts/bench.
function(suite_collect_benchmarks dir out)
  set(found "")
  suite_all_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      if(source MATCHES "/bench/[^/]+$")
        list(APPEND found ${target})
        file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${source})
        set_property(TARGET ${target} PROPERTY SUITE_BENCH_SOURCE ${source})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(suite_finish_benchmarks)
  suite_collect_benchmarks(${CMAKE_SOURCE_DIR} benchmarks)
  list(SORT benchmarks)
  set(lines "")
  foreach(benchmark IN LISTS benchmarks)
    get_target_property(source ${benchmark} SUITE_BENCH_SOURCE)
    string(APPEND lines "${benchmark} $<TARGET_FILE:${benchmark}> ${source}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${lines}")
  add_custom_target(benchmarks)
  if(benchmarks)
    add_dependencies(benchmarks ${benchmarks})
    if(NOT SUITE_BENCHMARKS)
      set_target_properties(${benchmarks} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
endfunction()

# The shared libraries and plug-ins the build puts in its bin folder, under <dir> and below.
function(suite_collect_libraries dir out)
  set(found "")
  suite_all_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if((type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY") AND NOT excluded
       AND (NOT folder OR folder STREQUAL "${CMAKE_BINARY_DIR}/bin"))
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# suite_install_binaries(<program>...)
# Installs the programs named and every library and plug-in of the bin folder into the
# program folder, each finding the others there. Their run path is "$ORIGIN" alone in the
# build as in the install: a run path the install would rewrite is padded with empty
# entries, which the loader takes for the current folder.
function(suite_install_binaries)
  suite_collect_libraries(${CMAKE_SOURCE_DIR} libraries)
  set_target_properties(${ARGN} ${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${ARGN} ${libraries}
    RUNTIME DESTINATION ${SUITE_INSTALL_DIR}
    LIBRARY DESTINATION ${SUITE_INSTALL_DIR})
endfunction()
