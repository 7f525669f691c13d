# Camera frame decoder against libjpeg-turbo decoding a greyscale JPEG of the same size and quality.
vyn_benchmark(FrameDecoderBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameDecoderBench.cpp ${CMAKE_SOURCE_DIR}/tests/driver/framedecoder/TileColumnEncoder.cpp
  LIBS qn_framedecoder JPEG::JPEG)
target_include_directories(FrameDecoderBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(FrameDecoderBench PRIVATE -ffp-contract=off)
