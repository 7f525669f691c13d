add_executable(FindingFuzz ${CMAKE_CURRENT_LIST_DIR}/FindingFuzz.cpp)
