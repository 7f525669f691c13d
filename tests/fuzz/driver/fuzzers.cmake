# The camera driver with the kernel layer, the USB bus and the simulated camera it runs on.
file(GLOB driver_fuzz_sources CONFIGURE_DEPENDS ${root}/driver/*.cpp ${root}/platform/kernel/*.cpp
     ${root}/platform/usb/*.cpp ${root}/sim/camera/*.cpp ${root}/platform/registry/*.cpp)
add_executable(DriverRequestsFuzz ${CMAKE_CURRENT_LIST_DIR}/DriverRequestsFuzz.cpp ${driver_fuzz_sources}
               ${root}/driver/framedecoder/FrameDecoder.cpp ${root}/driver/framedecoder/FrameDecoderAvx2.cpp
               ${root}/driver/framedecoder/QnFrameHeader.cpp)
target_link_libraries(DriverRequestsFuzz fuzz_engine_base)
