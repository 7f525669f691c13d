# Media library: thumbnail loading beside libjpeg-turbo's own 1/8 scaled decode, and the database scan
# beside libexiv2 reading the same fields and a plain batched sqlite3 insert of the same rows.
if(TARGET vyn_library)
  vyn_benchmark(library_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryBench.cpp ${CMAKE_CURRENT_LIST_DIR}/LibrarySqliteBaseline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LibraryExiv2Baseline.cpp
    LIBS vyn_library)
endif()
