# The second-generation engine's colour stages beside OpenCV doing the same work on the same image.
vyn_benchmark(IspColourBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IspColourBench.cpp LIBS qn_isp qnplatform)
target_compile_options(IspColourBench PRIVATE -ffp-contract=off)
if(OpenCV_FOUND)
  target_compile_definitions(IspColourBench PRIVATE VYN_HAVE_OPENCV=1)
  target_include_directories(IspColourBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(IspColourBench PRIVATE ${OpenCV_LIBS})
endif()
