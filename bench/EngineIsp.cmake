# The second-generation engine's pipeline beside OpenCV's demosaicing on the same frame.
vyn_benchmark(EngineIspBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EngineIspBench.cpp LIBS qn_isp qnplatform)
target_compile_options(EngineIspBench PRIVATE -ffp-contract=off)
if(OpenCV_FOUND)
  target_compile_definitions(EngineIspBench PRIVATE VYN_HAVE_OPENCV=1)
  target_include_directories(EngineIspBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(EngineIspBench PRIVATE ${OpenCV_LIBS})
endif()
