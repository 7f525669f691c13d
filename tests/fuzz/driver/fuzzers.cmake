# The camera driver with the kernel layer, the USB bus and the simulated camera it runs on.
file(GLOB driver_fuzz_sources CONFIGURE_DEPENDS ${root}/driver/*.cpp ${root}/platform/kernel/*.cpp
     ${root}/platform/usb/*.cpp ${root}/platform/registry/*.cpp)
# The simulated camera stands in for the hardware and is not what is fuzzed: built plain, it neither
# steers the fuzzer nor spends an input's time in instrumented loops (its frame encoder would
# otherwise take most of every streaming input). What the driver hands it is still checked on the
# driver's side.
file(GLOB driver_fuzz_camera_sources CONFIGURE_DEPENDS ${root}/sim/camera/*.cpp)
set_source_files_properties(${driver_fuzz_camera_sources} PROPERTIES COMPILE_OPTIONS
                            "-O2;-fno-sanitize=address,undefined;-fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table")
add_executable(DriverRequestsFuzz ${CMAKE_CURRENT_LIST_DIR}/DriverRequestsFuzz.cpp ${driver_fuzz_sources}
               ${driver_fuzz_camera_sources} ${root}/driver/framedecoder/FrameDecoder.cpp
               ${root}/driver/framedecoder/FrameDecoderAvx2.cpp ${root}/driver/framedecoder/QnFrameHeader.cpp)
target_link_libraries(DriverRequestsFuzz fuzz_engine_base)
