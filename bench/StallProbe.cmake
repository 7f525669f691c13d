# The GUI stall probe: the running program's longest event-loop stall during an import, a big photo, a
# slide show start and a slow e-mail send, printed. Run by hand under a display: build/bin/gui_stall_probe.
if(TARGET vyn_app AND TARGET vyn_test_peers AND TARGET vyn_gui_test_support)
  add_executable(gui_stall_probe ${CMAKE_CURRENT_LIST_DIR}/stall/GuiStallProbe.cpp
                 ${CMAKE_SOURCE_DIR}/tests/app/frame/FrameTestEnvironment.cpp ${CMAKE_SOURCE_DIR}/tests/support/TestMedia.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/ToolkitStart.cpp)
  target_link_libraries(gui_stall_probe PRIVATE vyn_app vyn_test_peers vyn_gui_test_support GTest::gtest
                        GTest::gtest_main Threads::Threads)
  vyn_test_compile_settings(gui_stall_probe)
  set_target_properties(gui_stall_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VYN_PROGRAM_DIR})
  add_dependencies(gui_stall_probe VynManager)
  target_compile_definitions(gui_stall_probe PRIVATE VYN_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
