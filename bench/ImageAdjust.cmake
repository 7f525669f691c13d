# The photo editor's adjustment engine on a 12 MP photo: a settled slider change beside ImageMagick's convert
# doing the same step, the preview's tracking event, the redraw's scale-down beside OpenCV's INTER_AREA, and
# the red-eye pass a row at a time beside OpenCV doing the same work on the same pixels (and, for the
# record, beside the pixel-at-a-time reference).
if(TARGET vyn_photo)
  vyn_benchmark(image_adjust_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageAdjustBench.cpp LIBS vyn_photo)
  vyn_benchmark_use_opencv(image_adjust_bench)
endif()
