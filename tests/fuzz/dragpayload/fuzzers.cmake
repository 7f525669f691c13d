# The drag-and-drop payload's content-list encoding. The payload's item side (the library's items and
# nodes) is never called: it is dropped at link time, and the one symbol the toolkit's data-object code
# keeps alive (the item list's destructor) stays unresolved.
add_executable(ContentPayloadFuzz ${CMAKE_CURRENT_LIST_DIR}/ContentPayloadFuzz.cpp
               ${root}/library/VynContentDataObject.cpp ${common}/TextUtils.cpp
               ${root}/platform/text/Utf8Decoder.cpp)
target_compile_options(ContentPayloadFuzz PRIVATE ${wx_gui_cxxflags})
target_link_libraries(ContentPayloadFuzz ${wx_gui_xml})
fuzz_drop_unused(ContentPayloadFuzz)
target_link_options(ContentPayloadFuzz PRIVATE -Wl,--unresolved-symbols=ignore-in-object-files)
