# The configuration files' reader with the few app/common units the load path calls.
set(common ${root}/app/common)
add_executable(ConfigTextFuzz ${CMAKE_CURRENT_LIST_DIR}/ConfigTextFuzz.cpp ${common}/ConfigTextReview.cpp
               ${common}/ConfigBootstrap.cpp ${common}/FileOperations.cpp ${common}/SafeFileReplace.cpp
               ${common}/StartupLog.cpp)
target_compile_options(ConfigTextFuzz PRIVATE ${wx_cxxflags} ${gio_cflags})
target_link_libraries(ConfigTextFuzz ${wx_base} ${gio_libs})
