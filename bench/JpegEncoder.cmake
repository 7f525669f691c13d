# TwainFolder's JPEG encoder beside libjpeg-turbo (run once more with JSIMD_FORCENONE=1 for its
# plain C path).
if(TARGET vyn_twainfolder)
  vyn_benchmark(JpegEncoderBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/JpegEncoderBench.cpp
                LIBS vyn_twainfolder JPEG::JPEG)
endif()
