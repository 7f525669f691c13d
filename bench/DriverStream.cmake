# The camera driver's whole capture path at 640 x 480: transfer assembly, decode, colour pipeline.
vyn_benchmark(DriverStreamBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverStreamBench.cpp LIBS qn7310c qncamsim)
