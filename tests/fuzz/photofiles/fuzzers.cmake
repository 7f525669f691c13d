# Photo metadata over Exiv2 and the marker-keeping JPEG reader and writer, with the app/common units
# they call. Exiv2 and libjpeg are the system's own, not instrumented: the checks cover the program's
# use of them.
add_executable(PhotoFilesFuzz ${CMAKE_CURRENT_LIST_DIR}/PhotoFilesFuzz.cpp ${root}/library/PhotoMetadata.cpp
               ${root}/library/FileTimes.cpp ${root}/library/PhotoFileImage.cpp ${common}/MarkedJpegImage.cpp
               ${common}/FileTypes.cpp ${common}/ImageUtils.cpp ${common}/ExifOrientation.cpp ${root}/library/KeywordText.cpp)
target_compile_options(PhotoFilesFuzz PRIVATE -Wno-deprecated-declarations)
target_link_libraries(PhotoFilesFuzz fuzz_app_common exiv2 jpeg)
