# Frame maker: the full-resolution save of a 3000 x 2000 frame over a photo at zoom 2 (turned and mirrored too)
# beside ImageMagick (Magick++) compositing the same layers and writing the same JPEG quality in the same run.
# Needs a display (run under xvfb-run).
if(TARGET vyn_projects)
  vyn_benchmark(FrameSaveBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects/FrameSaveBench.cpp
    LIBS vyn_projects PkgConfig::MAGICKPP)
endif()
