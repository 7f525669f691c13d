# Content list grid: sorting the photo details table of 10k rows by date, size and name with keys
# computed once per item, beside std::stable_sort on the same keys; a table whose dates are texts
# beside the same formatting, parsing and sort; for the record, comparisons that re-read (and, for
# dates, re-parse) cell texts in every comparison.
if(TARGET vyn_views)
  vyn_benchmark(grid_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid/GridSortBench.cpp LIBS vyn_views)
endif()
