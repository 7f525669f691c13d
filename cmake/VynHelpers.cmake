include(VynSuiteTests)

# vyn_library(<name> [SHARED] [DIR <dir>] [EXCLUDE <file>...])
#   A library of every .cpp/.c file of the current (or given) folder.
function(vyn_library name)
  cmake_parse_arguments(ARG "SHARED" "DIR" "EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_DIR}/${ex})
  endforeach()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# vyn_use_wx(<target>): links wxWidgets and precompiles its header for the target.
function(vyn_use_wx target)
  target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES})
  target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(${target} PUBLIC ${wxWidgets_CXX_FLAGS})
  set_property(GLOBAL APPEND PROPERTY VYN_WX_TARGETS ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  # Named by include path: an absolute path would be written into the precompiled header and make
  # every file that uses it a compiler-cache miss in a clone in another folder.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  if(type STREQUAL "STATIC_LIBRARY" AND NOT target STREQUAL "vyn_wx_pch")
    # The static libraries are compiled alike: one header serves them all (a program's would not:
    # position-independent code differs).
    if(NOT TARGET vyn_wx_pch)
      set(anchor ${CMAKE_BINARY_DIR}/vyn_wx_pch.cpp)
      file(WRITE ${anchor} "")
      add_library(vyn_wx_pch STATIC ${anchor})
      vyn_use_wx(vyn_wx_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM vyn_wx_pch)
  else()
    target_precompile_headers(${target} PRIVATE <wxprec_all.h>)
  endif()
endfunction()

# vyn_links_wx(<out> <libs...>): whether any of the libraries, or what they link, is a wx library of
# the suite.
function(vyn_links_wx out)
  get_property(wx_targets GLOBAL PROPERTY VYN_WX_TARGETS)
  set(pending ${ARGN})
  set(seen "")
  set(found OFF)
  while(pending AND NOT found)
    list(POP_FRONT pending lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib IN_LIST wx_targets)
      set(found ON)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
      get_target_property(interface_links ${lib} INTERFACE_LINK_LIBRARIES)
      foreach(next IN LISTS links interface_links)
        if(next AND TARGET ${next})
          list(APPEND pending ${next})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vyn_use_test_precompiled_header(<test program>): the test programs that include the toolkit share one
# precompiled header, built once by an empty program compiled as they are (a header built for a library
# would not serve a program: position-independent code differs).
function(vyn_use_test_precompiled_header name)
  get_target_property(own ${name} PRECOMPILE_HEADERS)
  if(own)
    return()
  endif()
  if(NOT TARGET vyn_test_pch)
    set(anchor ${CMAKE_BINARY_DIR}/vyn_test_pch.cpp)
    file(WRITE ${anchor} "int main() { return 0; }\n")
    add_executable(vyn_test_pch ${anchor})
    vyn_use_wx(vyn_test_pch)
    target_link_libraries(vyn_test_pch PRIVATE GTest::gtest GTest::gmock)
    # The toolkit and the test framework: what nearly every file of these programs parses.
    target_include_directories(vyn_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
    set_property(TARGET vyn_test_pch PROPERTY PRECOMPILE_HEADERS <wxprec_all.h> <gtest/gtest.h> <gmock/gmock.h>)
    vyn_test_compile_settings(vyn_test_pch)
    set_target_properties(vyn_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  target_precompile_headers(${name} REUSE_FROM vyn_test_pch)
endfunction()

# vyn_test_path(<macro> <path>): a folder or file the tests name, defined in the generated
# "VynTestPaths.h" rather than on the command line. A path on the command line would make every file of
# the program a compiler-cache miss in a clone in another folder; in the header it costs only the files
# that include it.
function(vyn_test_path macro path)
  set_property(GLOBAL APPEND PROPERTY VYN_TEST_PATHS "#define ${macro} \"${path}\"")
endfunction()

vyn_test_path(VYN_SOURCE_DIR ${CMAKE_SOURCE_DIR})
vyn_test_path(VYN_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)
vyn_test_path(VYN_PROGRAM_DIR ${VYN_PROGRAM_DIR})
vyn_test_path(VYN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(VYN_TEST_PATHS_DIR ${CMAKE_BINARY_DIR}/generated/test-paths)

# Writes VynTestPaths.h once every folder has named its paths (file(GENERATE) keeps an unchanged file).
function(vyn_write_test_paths)
  get_property(lines GLOBAL PROPERTY VYN_TEST_PATHS)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${VYN_TEST_PATHS_DIR}/VynTestPaths.h CONTENT "#pragma once\n${text}\n")
endfunction()

# What every test program is compiled with.
function(vyn_test_compile_settings name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${VYN_TEST_PATHS_DIR})
endfunction()

# vyn_test(<name> SOURCES <files...> LIBS <libs...> [GUI] [PURE] [KEYRING] [OWN_DISPLAY] [TIMEOUT <s>]
#          [ISOLATED <suite>...])
#   A GoogleTest program whose tests CTest runs one suite at a time, so that the program (its shared
#   libraries, the toolkit, a keyring or a display) starts once per suite: loading a test program takes
#   about 0.4 s, most test cases far less. ISOLATED suites keep one process per test case. TIMEOUT
#   bounds each test case.
#   GUI tests need a display (label "gui"); PURE tests are pure computation and also run
#   in the sanitizer build (label "pure"). KEYRING tests run each on a private session bus with an
#   unlocked keyring of their own (scripts/with-keyring). OWN_DISPLAY GUI tests, which move the pointer
#   and press its buttons or read the screen back, run each on an X display of their own
#   (scripts/with-own-display).
function(vyn_test name)
  cmake_parse_arguments(ARG "GUI;PURE;KEYRING;OWN_DISPLAY" "TIMEOUT" "SOURCES;LIBS;ISOLATED" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    # Every GUI program starts the toolkit through the retrying start of the test support.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ToolkitStart.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  vyn_test_compile_settings(${name})
  vyn_links_wx(uses_wx ${ARG_LIBS})
  if(uses_wx)
    # Once the folder is read: a program that builds a header of its own (vyn_use_wx) keeps it.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vyn_use_test_precompiled_header [[${name}]])")
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_KEYRING AND ARG_OWN_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-own-display-and-keyring)
  elseif(ARG_KEYRING)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-keyring)
  elseif(ARG_OWN_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-own-display)
  endif()
  set(labels "")
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  if(ARG_PURE)
    list(APPEND labels pure)
    set_property(GLOBAL APPEND PROPERTY VYN_PURE_TEST_PROGRAMS ${name})
  endif()
  if(NOT labels)
    set(labels plain)
  endif()
  vyn_add_suite_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} LABELS ${labels}
                      TIMEOUT ${ARG_TIMEOUT} ISOLATED ${ARG_ISOLATED})
endfunction()

# vyn_add_pure_tests_target(): the target "pure_tests" builds every PURE test program and nothing else,
# for the sanitizer pass, which runs only those.
function(vyn_add_pure_tests_target)
  get_property(programs GLOBAL PROPERTY VYN_PURE_TEST_PROGRAMS)
  add_custom_target(pure_tests)
  if(programs)
    add_dependencies(pure_tests ${programs})
  endif()
endfunction()
