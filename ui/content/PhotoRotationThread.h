// The quarter turns of many photos on a worker: each photo is loaded, turned and saved through its
// source, one at a time, on a copy of its item, so at most one full image is in memory and the items the
// windows read are not touched meanwhile. After each photo it posts wxEVT_THREAD with the count done in
// the int; at its end one with the id kDoneId.
#pragma once
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/thread.h>

class CIPhoto;

struct PhotoTurn {
    wxString path;
    bool saved = false;
    int width = 0;   // as saved
    int height = 0;
};

class PhotoRotationThread : public wxThread {
public:
    static constexpr int kProgressId = 1;
    static constexpr int kDoneId = 2;

    // The copies are the thread's; the results are written by the worker only while it runs.
    PhotoRotationThread(std::vector<std::unique_ptr<CIPhoto>> copies, bool clockwise, wxEvtHandler* sink,
                        std::shared_ptr<std::vector<PhotoTurn>> results);

    bool Start();
    // Asks the worker to end after the photo it is turning and waits until it has (the object is gone then).
    void Stop();

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    std::vector<std::unique_ptr<CIPhoto>> copies;
    bool clockwise;
    wxEvtHandler* sink;
    std::shared_ptr<std::vector<PhotoTurn>> results;
};

// One photo turned and saved through its source; false when it could not be loaded, turned or saved.
// The item's full image is what was saved (or none, after a failure).
bool TurnAndSavePhoto(CIPhoto& photo, bool clockwise);
