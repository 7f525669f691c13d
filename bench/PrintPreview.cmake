# Photo printing: painting a 4 x 4 preview page of 12 MP photos beside rescaling the same 16 pictures to
# their cells with wxImage alone, and the peak memory of printing 100 photos against one page's pictures.
# Needs a display (run under xvfb-run).
if(TARGET vyn_photo)
  vyn_benchmark(PrintPreviewBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo/PrintPreviewBench.cpp LIBS vyn_photo)
endif()
