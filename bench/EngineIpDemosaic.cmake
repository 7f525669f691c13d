# The first engine's demosaic methods one by one at two frame sizes, beside OpenCV's VNG and
# edge-aware demosaics of the same frame.
vyn_benchmark(engine_ip_demosaic_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineIpDemosaicBench.cpp LIBS qn_ip)
target_compile_options(engine_ip_demosaic_bench PRIVATE -ffp-contract=off)
vyn_benchmark_use_opencv(engine_ip_demosaic_bench)
