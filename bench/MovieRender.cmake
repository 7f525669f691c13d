# Movie rendering: a project of four photos and a 6 s clip with sound written as an AVI (Microsoft Video 1
# and WMA v2) beside the ffmpeg tool doing the same decoding, scaling and encoding. Needs a display (run
# under xvfb-run) and the ffmpeg tool.
if(TARGET vyn_movie)
  vyn_benchmark(MovieRenderBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieRenderBench.cpp LIBS vyn_movie)
endif()
