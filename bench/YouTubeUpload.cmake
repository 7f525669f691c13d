# A 500 MB YouTube upload to the loopback Google peer beside curl --data-binary posting the same file;
# a 10 000-photo Facebook listing read beside xmllint --stream reading the same reply.
if(TARGET vyn_sharing AND TARGET vyn_test_peers)
  vyn_benchmark(youtube_upload_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/YouTubeUploadBench.cpp
    LIBS vyn_sharing vyn_test_peers)
  vyn_benchmark(facebook_listing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FacebookListingBench.cpp
    LIBS vyn_sharing)
endif()
