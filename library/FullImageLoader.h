// Full-size photos decoded off the GUI thread for a window that shows one at a time. The newest request
// wins: one made while another waits replaces it, and the picture of a request that has been overtaken is
// dropped, so stepping quickly through a list never queues decodes nor shows a photo that is no longer
// wanted. The worker reads a copy of the item, so the items the windows read are not touched meanwhile.
// When a picture is ready the sink gets a wxThreadEvent (wxEVT_THREAD) with the loader's event id, on
// the GUI thread; Take() hands the picture over.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "library/ItemRef.h"

class CIPhoto;
class MarkedJpegImage;
class wxEvtHandler;

class FullImageLoader {
public:
    struct Picture {
        uint64_t ticket = 0;
        // The list's item the request was made for.
        ItemRef item;
        // The photo as its source reads it, when it was asked for; null when it could not be read.
        std::unique_ptr<MarkedJpegImage> image;
        // The photo scaled to the size the request's sizer gave, when it had one.
        wxImage fitted;
        bool readable = false;
        ~Picture();
    };

    FullImageLoader(wxEvtHandler* sink, int eventId);
    // A decode under way ends on its own; its picture is dropped.
    ~FullImageLoader();
    FullImageLoader(const FullImageLoader&) = delete;
    FullImageLoader& operator=(const FullImageLoader&) = delete;

    // The size to scale a photo of the given size to; called on the worker, so it may use only what it
    // holds itself. An empty size: no scaled copy.
    using Sizer = std::function<wxSize(const wxSize& image)>;

    // GUI thread. Returns the request's ticket; 0 when no worker could be started.
    uint64_t Request(CIPhoto* photo, Sizer sizer = {}, bool keepFullImage = true);
    // Drops what is asked for and what has arrived.
    void Cancel();
    // The answer to the newest request, when it is the one with this ticket and has arrived; else null.
    std::unique_ptr<Picture> Take(uint64_t ticket);
    // The newest request's ticket, while its answer has not been taken.
    uint64_t Waiting() const;
    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};

// How many full images have been decoded on the GUI thread since the program started (CIPhoto's load
// counts them); the views that browse photos leave that to the loader.
long FullDecodesOnGuiThread();

// Installs a loaded picture's full image as the photo's own, unless the photo has one already (then the
// picture keeps its image). True when the photo holds a full image afterwards.
bool AdoptFullImage(CIPhoto& photo, FullImageLoader::Picture& picture);
