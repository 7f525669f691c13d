# Sticker sheet printing: a Letter sheet of 30 address labels at 600 ppi composed at printer size in bands (the
# printout's way) and through the whole 1000 ppi sheet (the plain way), each beside ImageMagick (Magick++)
# composing the same sheet and sampling it to printer size; the bytes each way holds are reported.
if(TARGET vyn_projects)
  vyn_benchmark(StickerSheetBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projects/StickerSheetBench.cpp
    LIBS vyn_projects PkgConfig::MAGICKPP)
endif()
