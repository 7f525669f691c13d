# The updater's reply and command readers and its install.log writer, with VynManager's merge of that
# file; the units' network and window code is not called and is dropped at link time.
add_executable(UpdateReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/UpdateReplyFuzz.cpp ${root}/updater/SetupCommands.cpp
               ${root}/updater/UpdateService.cpp ${root}/updater/InstalledProduct.cpp
               ${common}/SpecialFolders.cpp ${common}/InstallLogMerge.cpp ${common}/CameraModels.cpp
               ${common}/NetworkUtils.cpp)
target_link_libraries(UpdateReplyFuzz fuzz_app_common fuzz_registry fuzz_engine_base curl)
fuzz_drop_unused(UpdateReplyFuzz)
