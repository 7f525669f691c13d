# The skin and the makers' files with the app/common units their readers call; the skin's reader lives
# with the GUI, so this program links the toolkit's core (it makes no window).
set(common ${root}/app/common)
add_executable(XmlFilesFuzz ${CMAKE_CURRENT_LIST_DIR}/XmlFilesFuzz.cpp ${root}/ui/SkinDocument.cpp
               ${common}/AppResources.cpp ${common}/BoundedXmlLoad.cpp ${common}/XmlUtilities.cpp
               ${common}/FileOperations.cpp ${common}/SafeFileReplace.cpp ${root}/projects/ScrapBookFile.cpp
               ${root}/projects/StickerTemplate.cpp)
target_compile_options(XmlFilesFuzz PRIVATE ${wx_gui_cxxflags} ${gio_cflags})
target_link_libraries(XmlFilesFuzz ${wx_gui_xml} ${gio_libs} expat)
