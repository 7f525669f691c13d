add_executable(GeoCommandFuzz ${CMAKE_CURRENT_LIST_DIR}/GeoCommandFuzz.cpp ${root}/photo/GeoCommand.cpp)
target_compile_options(GeoCommandFuzz PRIVATE ${wx_cxxflags})
target_link_libraries(GeoCommandFuzz ${wx_base})
