# A 50 MB MySpace upload to the loopback peer beside curl --data-binary sending the same request.
if(TARGET vyn_sharing AND TARGET vyn_test_peers)
  vyn_benchmark(myspace_upload_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MySpaceUploadBench.cpp
    LIBS vyn_sharing vyn_test_peers)
endif()
