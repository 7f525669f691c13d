# The first engine's noise filters, false-colour step and edge types beside OpenCV's filters of
# the same class, single-threaded, and the pipeline with three noise-table values.
vyn_benchmark(engine_ip_filters_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineIpFiltersBench.cpp LIBS qn_ip qnplatform)
target_compile_options(engine_ip_filters_bench PRIVATE -ffp-contract=off)
if(OpenCV_FOUND)
  find_package(OpenCV QUIET COMPONENTS core imgproc photo)
  target_compile_definitions(engine_ip_filters_bench PRIVATE VYN_HAVE_OPENCV=1)
  target_include_directories(engine_ip_filters_bench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(engine_ip_filters_bench PRIVATE ${OpenCV_LIBS})
endif()
