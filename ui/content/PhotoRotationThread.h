// The quarter turns of photos on a worker: each photo is loaded, turned and saved through its source,
// one at a time, on a copy of its item, so at most one full image is in memory (besides those a window
// shows whole) and the items the windows read are not touched meanwhile. After each photo it posts
// wxEVT_THREAD with the count done in the int; at its end one with the id kDoneId.
#pragma once
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/thread.h>

#include "app/common/MarkedJpegImage.h"

class CIPhoto;

struct PhotoToTurn {
    std::unique_ptr<CIPhoto> copy;
    // A window shows the photo whole: the turned picture comes back, so it need not be read again.
    bool keepPicture = false;
};

struct PhotoTurn {
    wxString path;
    bool saved = false;
    int width = 0;   // as saved
    int height = 0;
    // The picture as saved, when it was to be kept.
    std::unique_ptr<MarkedJpegImage> picture;
    // The thumbnail of the saved file; null when it could not be read.
    std::unique_ptr<wxImage> thumbnail;
};

class PhotoRotationThread : public wxThread {
public:
    static constexpr int kProgressId = 1;
    static constexpr int kDoneId = 2;

    // The copies are the thread's; the results are written by the worker only while it runs.
    PhotoRotationThread(std::vector<PhotoToTurn> photos, bool clockwise, wxEvtHandler* sink,
                        std::shared_ptr<std::vector<PhotoTurn>> results);

    bool Start();
    // Asks the worker to end after the photo it is turning and waits until it has (the object is gone then).
    void Stop();

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    std::vector<PhotoToTurn> photos;
    bool clockwise;
    wxEvtHandler* sink;
    std::shared_ptr<std::vector<PhotoTurn>> results;
};

// One photo turned and saved through its source; false when it could not be loaded, turned or saved.
// The item's full image is what was saved (or none, after a failure).
bool TurnAndSavePhoto(CIPhoto& photo, bool clockwise);
