file(GLOB engineip_sources CONFIGURE_DEPENDS ${root}/engine/ip/*.cpp ${root}/engine/ip/*/*.cpp
     ${root}/platform/registry/*.cpp)
add_executable(EngineIpFuzz ${CMAKE_CURRENT_LIST_DIR}/EngineIpFuzz.cpp ${engineip_sources})
target_link_libraries(EngineIpFuzz fuzz_engine_base)
