# The skin and the makers' files with the app/common units their readers call; the skin's reader lives
# with the GUI, so this program links the toolkit's core (it makes no window), and the story fields its
# rich-text library.
add_executable(XmlFilesFuzz ${CMAKE_CURRENT_LIST_DIR}/XmlFilesFuzz.cpp ${root}/ui/SkinDocument.cpp
               ${common}/AppResources.cpp ${common}/BoundedXmlLoad.cpp ${common}/XmlUtilities.cpp
               ${common}/SpecialFolders.cpp ${common}/SystemFamilyName.cpp ${root}/projects/ScrapBookFile.cpp
               ${root}/projects/StickerTemplate.cpp
               ${root}/projects/StoryProject.cpp ${root}/projects/StoryPageFields.cpp
               ${root}/projects/MakerFolders.cpp ${root}/projects/GiftCatalog.cpp)
target_link_libraries(XmlFilesFuzz fuzz_app_common ${wx_gui_richtext} expat)
