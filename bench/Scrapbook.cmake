# Scrapbook page repaint: five 3000 x 2000 photos on a page drawn at scale 0.375, the repaint a drag step
# makes (one photo moved) and a cold first paint, each beside OpenCV doing the same work in the same run
# (sampling again only the visible parts the page resamples, composing the page). Needs a display (run under xvfb-run).
if(TARGET vyn_projects AND OpenCV_FOUND)
  vyn_benchmark(ScrapbookBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects/ScrapbookBench.cpp LIBS vyn_projects)
  vyn_benchmark_use_opencv(ScrapbookBench)
endif()
