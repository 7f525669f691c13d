# The second-generation engine's demosaic methods and filter stages beside OpenCV's counterparts.
vyn_benchmark(EngineIspStagesBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EngineIspStagesBench.cpp LIBS qn_isp qnplatform)
target_compile_options(EngineIspStagesBench PRIVATE -ffp-contract=off)
if(OpenCV_FOUND)
  find_package(OpenCV QUIET COMPONENTS core imgproc photo)
  target_compile_definitions(EngineIspStagesBench PRIVATE VYN_HAVE_OPENCV=1)
  target_include_directories(EngineIspStagesBench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(EngineIspStagesBench PRIVATE ${OpenCV_LIBS})
endif()
