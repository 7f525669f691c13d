// The settings and running counts of one folder import, copied whole into the worker.
#pragma once
#include <cstdint>
#include <wx/string.h>

class MediaImportJob {
public:
    // Bits of mediaKinds.
    static constexpr int32_t KIND_PHOTOS = 1;
    static constexpr int32_t KIND_VIDEOS = 2;
    // Values of searchMode; any other value imports nothing.
    static constexpr int32_t SEARCH_QUICK = 1;
    static constexpr int32_t SEARCH_CUSTOM = 3;

    int32_t mediaKinds = 0;
    int32_t searchMode = 0;
    // The folder of a custom search.
    wxString searchFolder;
    int32_t videosImported = 0;
    int32_t photosImported = 0;
    // Puts the files of each folder into an album named after the folder.
    bool albumPerFolder = true;
};
