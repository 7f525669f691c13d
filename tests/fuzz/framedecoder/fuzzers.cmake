set(fd ${root}/driver/framedecoder)
# The two-block transform is built for AVX2 on its own, as in the library.
add_library(fuzz_frame_decoder OBJECT ${fd}/FrameDecoder.cpp ${fd}/FrameDecoderAvx2.cpp ${root}/platform/cpu/CpuLimit.cpp)
set_source_files_properties(${fd}/FrameDecoderAvx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
add_executable(FrameDecoderFuzz ${CMAKE_CURRENT_LIST_DIR}/FrameDecoderFuzz.cpp ${fd}/QnFrameHeader.cpp)
target_link_libraries(FrameDecoderFuzz fuzz_frame_decoder)
add_executable(QniReaderFuzz ${CMAKE_CURRENT_LIST_DIR}/QniReaderFuzz.cpp ${root}/decoder/CameraImage.cpp
               ${root}/decoder/QniHeader.cpp ${root}/platform/qn6codec/Qn6Codec.cpp)
target_link_libraries(QniReaderFuzz fuzz_frame_decoder)
