# Media library: thumbnail loading beside libjpeg-turbo's own 1/8 scaled decode, and the database scan
# beside a plain batched sqlite3 read and insert of the same rows.
if(TARGET vyn_library)
  vyn_benchmark(library_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryBench.cpp ${CMAKE_CURRENT_LIST_DIR}/LibrarySqliteBaseline.cpp
    LIBS vyn_library)
endif()
