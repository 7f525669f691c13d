# Single photo view: paint and pan of an 8.4 MP photo in 1280 x 800 at fit, 100 %, 200 % and the
# largest zoom, beside scaling only the visible part into one client-sized bitmap, with the memory each
# zoom needs beyond the decoded photo; and ImageMagick enlarging the whole photo 300 %. Needs a display
# (run under xvfb-run) and ImageMagick's convert for the last.
if(TARGET vyn_views)
  vyn_benchmark(SinglePhotoBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo/SinglePhotoBench.cpp LIBS vyn_views)
endif()
