# The second-generation engine's pipeline beside OpenCV's demosaicing on the same frame.
vyn_benchmark(EngineIspBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EngineIspBench.cpp LIBS qn_isp qnplatform)
target_compile_options(EngineIspBench PRIVATE -ffp-contract=off)
vyn_benchmark_use_opencv(EngineIspBench)
