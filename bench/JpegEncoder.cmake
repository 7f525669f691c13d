# TwainFolder's JPEG encoder beside libjpeg-turbo (scripts/bench runs it once more with
# JSIMD_FORCENONE=1 for libjpeg-turbo's plain C path).
if(TARGET vyn_twainfolder)
  vyn_benchmark(JpegEncoderBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/JpegEncoderBench.cpp
                LIBS vyn_twainfolder JPEG::JPEG)
endif()
