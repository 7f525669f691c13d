# The skin and the makers' files with the app/common units their readers call; the skin's reader lives
# with the GUI, so this program links the toolkit's core (it makes no window).
add_executable(XmlFilesFuzz ${CMAKE_CURRENT_LIST_DIR}/XmlFilesFuzz.cpp ${root}/ui/SkinDocument.cpp
               ${common}/AppResources.cpp ${common}/BoundedXmlLoad.cpp ${common}/XmlUtilities.cpp
               ${root}/projects/ScrapBookFile.cpp ${root}/projects/StickerTemplate.cpp)
target_link_libraries(XmlFilesFuzz fuzz_app_common expat)
