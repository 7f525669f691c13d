# The first-generation engine: the whole pipeline and the demosaic methods, beside OpenCV's.
vyn_benchmark(engine_ip_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineIpBench.cpp LIBS qn_ip)
target_compile_options(engine_ip_bench PRIVATE -ffp-contract=off)
if(OpenCV_FOUND)
  target_link_libraries(engine_ip_bench PRIVATE ${OpenCV_LIBS})
  target_include_directories(engine_ip_bench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_compile_definitions(engine_ip_bench PRIVATE VYN_HAVE_OPENCV=1)
endif()
