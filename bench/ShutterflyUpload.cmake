# A 50 MB Shutterfly upload to the loopback peer beside curl --data-binary sending the same body.
if(TARGET vyn_sharing AND TARGET vyn_test_peers)
  vyn_benchmark(shutterfly_upload_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShutterflyUploadBench.cpp
    LIBS vyn_sharing vyn_test_peers)
endif()
