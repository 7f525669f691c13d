# The first-generation engine: the whole pipeline and the demosaic methods, beside OpenCV's.
vyn_benchmark(engine_ip_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineIpBench.cpp LIBS qn_ip)
target_compile_options(engine_ip_bench PRIVATE -ffp-contract=off)
vyn_benchmark_use_opencv(engine_ip_bench)
