# Helpers shared by every area's CMakeLists.txt.

# On Debian the libraries go to the multiarch folder (lib/x86_64-linux-gnu),
# under any prefix, as the package needs them: the dynamic linker, pkg-config
# and find_package look there. Only for the suite built on its own: inside
# another project that project's choice holds.
if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE
   AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
# The data folder as the programs see it from their own ("../share"): an
# install lays it out so, and the build tree keeps the programs' data the
# same way below its bin folder's parent.
file(RELATIVE_PATH BRISOLT_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})

# Adds each listed directory. A listed area without a CMakeLists.txt fails
# the configure: a misspelt or lost folder must not drop a layer unseen.
function(brisolt_add_areas)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "brisolt_add_areas: the area '${dir}' has no CMakeLists.txt "
                          "(${CMAKE_CURRENT_SOURCE_DIR}/${dir})")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# A shared library that exports only what its header marks.
function(brisolt_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A shared library that exports exactly the symbols of a list (one mangled
# name a line, e.g. exports.txt beside its CMakeLists.txt), through a linker
# version script made from it: its own internals, template instances and
# whatever it links in statically stay inside. A listed name the library
# does not define is not exported either; the export checks
# (brisolt_exports_test, tests/install) compare the library with the list.
function(brisolt_export_only target list)
  cmake_path(ABSOLUTE_PATH list BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE list)
  file(STRINGS ${list} names)
  list(JOIN names ";\n    " globals)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${globals};\n  local:\n    *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  set_property(TARGET ${target} PROPERTY BRISOLT_EXPORT_LIST ${list})
  # Every symbol resolved when it is linked, except where the sanitizer
  # runtime is left to the program.
  if(NOT BRISOLT_SANITIZE AND NOT BRISOLT_BUILD_FUZZ)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# A program's built-in default language file, compiled in:
#   brisolt_add_language(NAME target PROGRAM Scope|Editor FILE default.lug SYMBOL name)
# The bytes install themselves as the program's built-in file at start-up,
# so the library is linked whole into every program and test that links
# the target (an interface over the archive of the bytes).
function(brisolt_add_language)
  cmake_parse_arguments(L "" "NAME;PROGRAM;FILE;SYMBOL" "" ${ARGN})
  cmake_path(ABSOLUTE_PATH L_FILE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE input)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${L_SYMBOL}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DSYMBOL=${L_SYMBOL} -DPROGRAM=${L_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${L_FILE}"
    VERBATIM)
  add_library(${L_NAME}_bytes STATIC ${out})
  set_target_properties(${L_NAME}_bytes PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${L_NAME}_bytes PUBLIC common_lang)
  add_library(${L_NAME} INTERFACE)
  target_link_libraries(${L_NAME} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${L_NAME}_bytes>")
  # The archive is the inside of the one target the folder builds.
  set_target_properties(${L_NAME}_bytes PROPERTIES BRISOLT_PART_OF ${L_NAME})
endfunction()

# The headers every test program compiles before its own: the test
# framework and the standard headers most tests include. They are parsed
# once per build tree, into the precompiled header of brisolt_test_pch,
# which every test program reuses (a test source still includes what it
# uses; the precompiled header only makes that include cheap).
set(BRISOLT_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib>
  <cstring> <fstream> <functional> <limits> <map> <memory> <mutex> <optional>
  <set> <sstream> <string> <string_view> <thread> <utility> <vector>)

# The flags a test program compiles with, shared by the precompiled
# header's holder so that its header fits every test. A header that does
# not fit (a test's own option that changes the language) is only slower:
# the compiler reads the header's text instead, with a warning, not an error.
# GCC 12 does not keep the standard library's inlined string code out of
# its object-size warnings when that code comes from a precompiled header
# (the system-header filter that hides it otherwise does not apply): a
# `std::string(n, c) + "..."` in a test fails the build on a false report
# inside <string>. Test programs leave these three warnings out; the
# programs and libraries keep them.
set(_brisolt_test_gcc_options -Wno-error=invalid-pch -Wno-array-bounds -Wno-stringop-overflow
  -Wno-stringop-overread)
function(_brisolt_test_flags target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  if(BRISOLT_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${BRISOLT_TEST_OPTIMIZE})
  endif()
  target_compile_definitions(${target} PRIVATE BRISOLT_TEST_DATA="${Brisolt_SOURCE_DIR}/tests/data")
  target_compile_options(${target} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU>:${_brisolt_test_gcc_options}>")
endfunction()

function(_brisolt_test_pch_holder)
  if(TARGET brisolt_test_pch)
    return()
  endif()
  set(src ${Brisolt_BINARY_DIR}/brisolt_test_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
  # An executable, like the tests, so that it compiles with their
  # position-independent flags.
  add_executable(brisolt_test_pch ${src})
  _brisolt_test_flags(brisolt_test_pch)
  target_precompile_headers(brisolt_test_pch PRIVATE ${BRISOLT_TEST_PCH_HEADERS})
endfunction()

# A GoogleTest executable registered with CTest.
#   brisolt_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# It reuses the shared precompiled header; brisolt_test_precompile gives a
# large test program one of its own.
function(brisolt_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  _brisolt_test_flags(${T_NAME})
  _brisolt_test_pch_holder()
  # Decided once the folder is read, after any brisolt_test_precompile.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _brisolt_test_pch [[${T_NAME}]])")
  if(TARGET test_skip_exit)
    target_link_libraries(${T_NAME} PRIVATE test_skip_exit)
  endif()
  _brisolt_add_suites(${T_NAME} "${T_LABELS}")
endfunction()

# One ctest test per test suite of a program, named <program>:<suite>, which
# runs the program with --gtest_filter=<suite>.*: the suite's tests run one
# after another in one process. Starting a program costs more than most of
# its tests (the toolkit, the sanitizers' shadow memory), so a process per
# suite instead of per test saves most of that; a suite still has a
# process of its own, apart from every other suite. The suites are listed
# when ctest starts, after the program is built (cmake/gtest_suites.cmake).
# A single test: the program itself, `bin/<program> --gtest_filter=Suite.Name`.
function(_brisolt_add_suites target labels)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(include_file ${dir}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(_brisolt_program [==[$<TARGET_FILE:${target}>]==])
set(_brisolt_target [==[${target}]==])
set(_brisolt_list [==[${dir}/${target}_suites.cmake]==])
set(_brisolt_dir [==[${dir}]==])
set(_brisolt_labels [==[${labels}]==])
include([==[${Brisolt_SOURCE_DIR}/cmake/gtest_suites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A precompiled header of its own for a test program of many sources that
# share heavy headers (the toolkit's, the fixtures'):
#   brisolt_test_precompile(TARGET test_x HEADERS <QWidget> fixture.h ...)
# It holds the shared headers too; relative names are of the current folder.
# A test program that compiles like another one (the same toolkit flags) can
# use that one's instead: brisolt_test_precompile(TARGET test_y REUSE test_x).
function(brisolt_test_precompile)
  cmake_parse_arguments(P "" "TARGET;REUSE" "HEADERS" ${ARGN})
  set_property(TARGET ${P_TARGET} PROPERTY BRISOLT_OWN_PCH ON)
  if(P_REUSE)
    target_precompile_headers(${P_TARGET} REUSE_FROM ${P_REUSE})
  else()
    target_precompile_headers(${P_TARGET} PRIVATE ${BRISOLT_TEST_PCH_HEADERS} ${P_HEADERS})
  endif()
endfunction()

function(_brisolt_test_pch target)
  get_property(own TARGET ${target} PROPERTY BRISOLT_OWN_PCH)
  if(NOT own)
    target_precompile_headers(${target} REUSE_FROM brisolt_test_pch)
  endif()
endfunction()

# A Google Benchmark program: brisolt_bench(NAME bench_x SOURCES a.cpp LIBS lib1)
function(brisolt_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# A libFuzzer target (fuzz build only): brisolt_fuzzer(NAME fuzz_x SOURCES a.cpp LIBS lib1)
# Its seed corpus, if any, lives in tests/fuzz/corpus/<x>/.
function(brisolt_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY BRISOLT_FUZZERS ${F_NAME})
endfunction()

# Adds every immediate subdirectory of the current one that has a CMakeLists.txt.
function(brisolt_add_all_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A check that a shared library defines exactly the symbols listed in a file:
# brisolt_exports_test(NAME x LIB target EXPECTED list.txt). Needs nm.
find_program(BRISOLT_NM NAMES nm)
function(brisolt_exports_test)
  cmake_parse_arguments(E "" "NAME;LIB;EXPECTED" "" ${ARGN})
  if(NOT BRISOLT_NM)
    return()
  endif()
  add_test(NAME ${E_NAME}
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${E_LIB}> -DEXPECTED=${E_EXPECTED}
            -DNM=${BRISOLT_NM} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_exports.cmake)
endfunction()

# Writes every target of the build (not imported ones) with its folder, its
# sources, the project targets it links, its public headers (by include
# path) and the target it is the inside of (BRISOLT_PART_OF, if any) to FILE,
# for the layering check (tests/layers/check_layers.cmake). Called once,
# after every area is added.
function(_brisolt_collect_targets dir out_var)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _brisolt_collect_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out_var} ${here} PARENT_SCOPE)
endfunction()

# The project target an item of a link list names, or empty (a plain library,
# an imported target, a flag). Generator expressions are read for the name
# they wrap, so a conditional edge still counts.
function(_brisolt_link_target item out_var)
  set(name "${item}")
  if(name MATCHES "^::@")
    set(name "")
  endif()
  if(name MATCHES "^\\$<")
    string(REGEX REPLACE "^.*[:,]" "" name "${name}")
    string(REPLACE ">" "" name "${name}")
  endif()
  if(name AND TARGET ${name})
    get_target_property(aliased ${name} ALIASED_TARGET)
    if(aliased)
      set(name ${aliased})
    endif()
    get_target_property(imported ${name} IMPORTED)
    if(imported)
      set(name "")
    endif()
  else()
    set(name "")
  endif()
  set(${out_var} "${name}" PARENT_SCOPE)
endfunction()

function(brisolt_write_target_graph file)
  _brisolt_collect_targets(${Brisolt_SOURCE_DIR} targets)
  set(text "# Written at configure time by brisolt_write_target_graph.\n")
  string(APPEND text "set(GRAPH_SOURCE_ROOT [==[${Brisolt_SOURCE_DIR}]==])\n")
  string(APPEND text "set(GRAPH_BINARY_ROOT [==[${Brisolt_BINARY_DIR}]==])\n")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    set(links)
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${t} ${prop})
      if(NOT items)
        continue()
      endif()
      foreach(item IN LISTS items)
        _brisolt_link_target("${item}" name)
        if(name AND NOT name STREQUAL t)
          list(APPEND links ${name})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES links)
    set(sources)
    get_target_property(items ${t} SOURCES)
    if(items)
      foreach(src IN LISTS items)
        if(src MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
        list(APPEND sources ${abs})
      endforeach()
    endif()
    # Public headers, by the path an include line names them with.
    set(includes)
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      foreach(inc IN LISTS dirs)
        if(inc MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
          set(inc "${CMAKE_MATCH_1}")
        elseif(inc MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(IS_PREFIX Brisolt_SOURCE_DIR "${inc}" NORMALIZE in_source)
        cmake_path(IS_PREFIX Brisolt_BINARY_DIR "${inc}" NORMALIZE in_binary)
        if(NOT in_source OR in_binary)
          continue()
        endif()
        file(GLOB_RECURSE headers RELATIVE ${inc} ${inc}/*.h ${inc}/*.hpp)
        list(APPEND includes ${headers})
      endforeach()
    endif()
    list(SORT includes)
    get_target_property(part_of ${t} BRISOLT_PART_OF)
    if(NOT part_of)
      set(part_of "")
    endif()
    string(APPEND text "list(APPEND GRAPH_TARGETS ${t})\n")
    string(APPEND text "set(GRAPH_${t}_DIR [==[${dir}]==])\n")
    string(APPEND text "set(GRAPH_${t}_LINKS [==[${links}]==])\n")
    string(APPEND text "set(GRAPH_${t}_SOURCES [==[${sources}]==])\n")
    string(APPEND text "set(GRAPH_${t}_INCLUDES [==[${includes}]==])\n")
    string(APPEND text "set(GRAPH_${t}_PART_OF [==[${part_of}]==])\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
