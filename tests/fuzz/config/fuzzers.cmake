# The configuration files' reader with the app/common units the load path calls.
add_executable(ConfigTextFuzz ${CMAKE_CURRENT_LIST_DIR}/ConfigTextFuzz.cpp)
target_link_libraries(ConfigTextFuzz fuzz_app_common)
