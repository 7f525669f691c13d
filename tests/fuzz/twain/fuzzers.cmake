# The TWAIN test source's script and image readers and TwainFolder's saving of the images it is handed.
add_executable(TwainImagesFuzz ${CMAKE_CURRENT_LIST_DIR}/TwainImagesFuzz.cpp ${root}/sim/twainsource/ImageLoader.cpp
               ${root}/sim/twainsource/SourceScript.cpp ${root}/tools/twainfolder/ImageSaver.cpp
               ${root}/tools/twainfolder/JpegEncoder.cpp ${root}/tools/twainfolder/JpegEncoderLanes.cpp ${root}/tools/twainfolder/SaveFolder.cpp)
target_link_libraries(TwainImagesFuzz fuzz_engine_base jpeg)
