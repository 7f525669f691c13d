add_executable(HiveTextFuzz ${CMAKE_CURRENT_LIST_DIR}/HiveTextFuzz.cpp ${root}/platform/registry/HiveText.cpp)
