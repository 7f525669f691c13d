# Scrapbook page repaint: five 3000 x 2000 photos on a page drawn at scale 0.375, the repaint a drag step
# makes (one photo moved) and a cold first paint, each beside Magick++ sampling the five photos to the same
# sizes in the same run. Needs a display (run under xvfb-run).
if(TARGET vyn_projects)
  vyn_benchmark(ScrapbookBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects/ScrapbookBench.cpp LIBS vyn_projects PkgConfig::MAGICKPP)
endif()
