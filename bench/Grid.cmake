# Content list grid: sorting 10k rows by date, size and name with keys computed once per item,
# beside the same sorts comparing re-read (and, for dates, re-parsed) cell texts in every comparison.
if(TARGET vyn_ui_content)
  vyn_benchmark(grid_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid/GridSortBench.cpp LIBS vyn_ui_content)
endif()
