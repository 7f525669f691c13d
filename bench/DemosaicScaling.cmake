# Nanoseconds per pixel of both engines' demosaic methods at four frame sizes, beside OpenCV.
vyn_benchmark(DemosaicScalingBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemosaicScalingBench.cpp LIBS qn_ip qn_isp qnplatform)
target_compile_options(DemosaicScalingBench PRIVATE -ffp-contract=off)
vyn_benchmark_use_opencv(DemosaicScalingBench)
