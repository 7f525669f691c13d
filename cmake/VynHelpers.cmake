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
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/wxprec_all.h)
  endif()
endfunction()

# vyn_test(<name> SOURCES <files...> LIBS <libs...> [GUI] [PURE] [TIMEOUT <s>])
#   A GoogleTest program whose tests CTest discovers one by one.
#   GUI tests need a display (label "gui"); PURE tests are pure computation and also run
#   in the sanitizer build (label "pure"). KEYRING tests run each on a private session bus with an
#   unlocked keyring of their own (scripts/with-keyring). OWN_DISPLAY GUI tests, which move the pointer
#   and press its buttons, run each on an X display of their own (scripts/with-own-display).
function(vyn_test name)
  cmake_parse_arguments(ARG "GUI;PURE;KEYRING;OWN_DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VYN_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VYN_PROGRAM_DIR="${VYN_PROGRAM_DIR}"
    VYN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_KEYRING)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-keyring)
  endif()
  if(ARG_OWN_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-own-display)
  endif()
  set(labels "")
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  if(ARG_PURE)
    list(APPEND labels pure)
  endif()
  if(NOT labels)
    set(labels plain)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
