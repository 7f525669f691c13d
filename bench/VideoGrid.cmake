# Video grid and snapshot: a repaint of the visible cells of 10k videos beside blitting the same cells'
# pictures (the floor any repaint pays), and a snapshot of a position in a 60 s 1280 x 720 H.264 clip
# beside FFmpeg's tool writing that frame. Needs a display (run under xvfb-run).
if(TARGET vyn_views)
  vyn_benchmark(VideoGridBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video/VideoGridBench.cpp LIBS vyn_views)
endif()
