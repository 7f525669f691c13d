# The fuzzer drives the engine itself; its exported entry points stay out.
file(GLOB isp_sources CONFIGURE_DEPENDS ${root}/engine/isp/*.cpp)
list(FILTER isp_sources EXCLUDE REGEX "/IspExports\\.cpp$")
add_executable(IspEngineFuzz ${CMAKE_CURRENT_LIST_DIR}/IspEngineFuzz.cpp ${isp_sources})
target_link_libraries(IspEngineFuzz fuzz_engine_base)
