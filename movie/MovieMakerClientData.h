// The client data of the movie maker's project list and size choice, shared by its source files.
#pragma once

#include <cstdint>
#include <wx/clntdata.h>

#include "movie/MovieMaker.h"

struct MovieMaker::ProjectListData : public wxClientData {
    explicit ProjectListData(int32_t id) : id(id) {}
    int32_t id;
};

struct MovieMaker::MovieSizeData : public wxClientData {
    MovieSizeData(int width, int height) : width(width), height(height) {}
    int width, height;
};
