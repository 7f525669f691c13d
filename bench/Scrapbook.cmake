# Scrapbook page repaint: five 3000 x 2000 photos on a page drawn at scale 0.375, the repaint a drag step
# makes (one photo moved) and a cold first paint, each beside Magick++ doing the same work in the same run
# (sampling again only the photos the page resamples, composing the page). Needs a display (run under xvfb-run).
if(TARGET vyn_projects)
  vyn_benchmark(ScrapbookBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects/ScrapbookBench.cpp LIBS vyn_projects PkgConfig::MAGICKPP)
endif()
