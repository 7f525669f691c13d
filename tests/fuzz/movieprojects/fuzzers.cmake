# The movie projects' tables over the media database, with the library's tables and items they read.
# Only what the tables reach is kept at link time. Without a source tree (no node registry) an item is
# never asked through its node, so the nodes, item lists and full-image loader stay unresolved.
set(library ${root}/library)
add_executable(MovieProjectsFuzz ${CMAKE_CURRENT_LIST_DIR}/MovieProjectsFuzz.cpp ${root}/movie/DBProjectTable.cpp
               ${root}/movie/MMProject.cpp ${root}/movie/MMContentItems.cpp ${library}/MediaDatabase.cpp
               ${library}/DBTable.cpp ${library}/DBStatementCache.cpp ${library}/DatabaseWriteRefusal.cpp
               ${library}/DBSystemTable.cpp ${library}/DBPictureTable.cpp ${library}/DBVideoTable.cpp
               ${library}/ContentItem.cpp ${library}/NodeRegistry.cpp ${library}/NodeLink.cpp
               ${library}/DBAlbums.cpp ${library}/FileTimes.cpp ${library}/KeywordText.cpp ${library}/GrabVideoFrame.cpp ${common}/BoundedXmlLoad.cpp
               ${common}/SpecialFolders.cpp ${common}/AppResources.cpp)
target_compile_definitions(MovieProjectsFuzz PRIVATE
                           VYN_FUZZ_DATABASE_SCHEMA="${root}/resources/database/Glimmerdex.sql")
# The dynamic-type checks would name the node's type information, which lives with the nodes.
target_compile_options(MovieProjectsFuzz PRIVATE ${wx_gui_cxxflags} -fno-sanitize=vptr)
execute_process(COMMAND pkg-config --libs libavformat libavcodec libavutil libswscale OUTPUT_VARIABLE ffmpeg_libs
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(ffmpeg_libs UNIX_COMMAND "${ffmpeg_libs}")
target_link_libraries(MovieProjectsFuzz fuzz_app_common ${wx_gui_xml} wxsqlite3-3.2 sqlite3 expat ${ffmpeg_libs})
fuzz_drop_unused(MovieProjectsFuzz)
target_link_options(MovieProjectsFuzz PRIVATE -Wl,--unresolved-symbols=ignore-in-object-files)
