// The record an import worker attaches to each EVT_IMPORT_PROGRESS (as the event's client object): what
// it has entered so far. The progress panel that receives the event owns and deletes it.
#pragma once
#include <cstdint>
#include <wx/clntdata.h>

struct ImportProgressCounts : public wxClientData {
    ImportProgressCounts(int32_t photosSoFar, int32_t videosSoFar) : photos(photosSoFar), videos(videosSoFar) {}
    int32_t photos = 0;
    int32_t videos = 0;
};
