# A 200 MB Flickr upload to the loopback peer beside curl -F sending the same form.
if(TARGET vyn_sharing AND TARGET vyn_test_peers)
  vyn_benchmark(flickr_upload_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlickrUploadBench.cpp ${CMAKE_SOURCE_DIR}/tests/sharing/FlickrSettings.cpp
    LIBS vyn_sharing vyn_test_peers)
endif()
