// The resize run the e-mail wizard's pages share: a worker writes a copy of every photo, fitted into the
// chosen size's box, into a fresh private folder, reporting EVT_RESIZE_PROGRESS after each photo and
// EVT_RESIZE_DONE at its end. The worker works on its own copies of the items, so the wizard's list may
// change meanwhile; a photo that cannot be loaded or saved ends the run with its name.
#pragma once
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

class ContentItemList;
class ContentItem;
class wxSize;

// What a run leaves: written by the worker only while it runs, read by the page after EVT_RESIZE_DONE.
struct ResizeOutput {
    std::vector<wxString> attachments;
    wxString failedPhoto;  // the file name of the photo that stopped the run
    bool cancelled = false;
};

class ResizePicturesThread : public wxThread {
public:
    ResizePicturesThread(std::vector<ContentItem*> photos, wxEvtHandler* page, std::shared_ptr<ResizeOutput> output,
                         int sizeNumber, const wxString& folder, int runId);
    ~ResizePicturesThread() override;

    // False without photos; otherwise registered, running, true.
    bool Start();
    // Asks the worker to end and waits until it has (the object is gone afterwards).
    void Stop();

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void ReportProgress();
    wxString UniquePath(const wxString& fileName) const;

    std::vector<ContentItem*> photos;  // owned copies
    wxEvtHandler* page;
    std::shared_ptr<ResizeOutput> output;
    int sizeNumber;
    wxString folder;
    int runId;
};

// One page's run state: at most one worker at a time.
class PictureResizeRun {
public:
    ~PictureResizeRun() { Cancel(); }

    // Starts a run over copies of the list's photos into a fresh private folder; false when one is running
    // already, there are no photos or the worker cannot start.
    bool Start(ContentItemList* photos, wxEvtHandler* page, int sizeNumber);
    // Stops the worker (waiting for it) and marks the run cancelled.
    void Cancel();
    bool IsRunning() const { return worker != nullptr; }

    // On EVT_RESIZE_DONE: false for the end of a run that is no longer current (a cancelled run that was
    // followed by another); otherwise the run's output, and the page is idle again.
    bool Finish(const wxCommandEvent& done, ResizeOutput& result);
    int GetPhotoCount() const { return photoCount; }

private:
    ResizePicturesThread* worker = nullptr;
    std::shared_ptr<ResizeOutput> output;
    int runId = 0;
    int photoCount = 0;
};

// One copy: the item's full image fitted into the box (0 by 0: full size), written as the target's type
// (JPEG at quality 75, without the source's metadata). False when it cannot be loaded or written.
bool WriteEmailCopy(ContentItem* item, const wxSize& box, const wxString& target);
// Removes the copies a run wrote (and their folder once it is empty).
void DeleteResizedCopies(const std::vector<wxString>& paths);
