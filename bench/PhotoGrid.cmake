# Photo grid: a repaint and a page scroll of the visible cells of 1k, 10k and 100k photos, plain and
# through the timeline filter, beside blitting the same cells as they show and filling the background beside them (after moving
# a plain scrolled window to the same place for a page scroll: the floor any repaint
# of those pixels pays)
# and a virtual list control of the 100k; the timeline's rebuild beside sorting the dates alone.
# Needs a display (run under xvfb-run).
if(TARGET vyn_views)
  vyn_benchmark(PhotoGridBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoGridBench.cpp LIBS vyn_views)
endif()
