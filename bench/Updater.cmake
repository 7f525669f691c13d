# Updater: an installer download from the loopback HTTPS server through the updater's chunked download,
# beside the curl program fetching the same file from the same server.
if(TARGET vyn_updater AND TARGET vyn_test_peers)
  vyn_benchmark(updater_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdaterBench.cpp LIBS vyn_updater vyn_test_peers)
endif()
