# The first engine's raw corrections, white balance and colour steps beside OpenCV.
vyn_benchmark(engine_ip_colour_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineIpColourBench.cpp LIBS qn_ip)
target_compile_options(engine_ip_colour_bench PRIVATE -ffp-contract=off)
vyn_benchmark_use_opencv(engine_ip_colour_bench)
