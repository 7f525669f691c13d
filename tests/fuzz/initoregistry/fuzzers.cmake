# IniToRegistry over the file-backed registry and the INI reader.
add_executable(IniToRegistryFuzz ${CMAKE_CURRENT_LIST_DIR}/IniToRegistryFuzz.cpp
               ${root}/tools/initoregistry/IniToRegistry.cpp ${root}/tools/initoregistry/IniItem.cpp)
target_link_libraries(IniToRegistryFuzz fuzz_registry fuzz_engine_base)
