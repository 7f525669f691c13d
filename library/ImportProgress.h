// The panel under the navigation tree that a running folder or device import fills: the folder being
// searched, the photos and videos entered so far, a busy animation and a button that stops the import.
#pragma once
#include <wx/timer.h>
#include <wx/window.h>

class ZKAnimateCtl;
class ZKBitmapButton;
class ZKTrnspStaticText;
class wxCommandEvent;
class wxThread;

class ImportProgress : public wxWindow {
public:
    static constexpr int kStopButtonId = 6154;

    ImportProgress(wxWindow* parent, wxWindowID id);
    ~ImportProgress() override;

    bool Show(bool show = true) override;
    // The import the stop button ends (not owned); null when none runs.
    void SetThread(wxThread* worker) { thread = worker; }
    wxThread* GetThread() const { return thread; }

    void SetPhotoCount(int count);
    void SetVideoCount(int count);
    void SetFolder(const wxString& text);
    int GetPhotoCount() const { return photoCount; }
    int GetVideoCount() const { return videoCount; }
    ZKTrnspStaticText* GetFolderLabel() const { return folderLabel; }
    ZKTrnspStaticText* GetPhotoCountLabel() const { return photoLabel; }
    ZKTrnspStaticText* GetVideoCountLabel() const { return videoLabel; }
    ZKBitmapButton* GetStopButton() const { return stopButton; }
    ZKAnimateCtl* GetAnimation() const { return animation; }

    static wxString FormatCount(int count);

    bool Layout() override;
    // Layouts so far: progress comes per file, the counts are laid out at most once per short interval.
    long LayoutsDone() const { return layouts; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnImportFolder(wxCommandEvent& event);
    void OnImportProgress(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCountsDue(wxTimerEvent& event);
    // The counts received, in the labels now.
    void ShowReceivedCounts();

    ZKTrnspStaticText* folderLabel = nullptr;
    ZKTrnspStaticText* photoLabel = nullptr;
    ZKTrnspStaticText* videoLabel = nullptr;
    ZKBitmapButton* stopButton = nullptr;
    ZKAnimateCtl* animation = nullptr;
    int photoCount = 0;
    int videoCount = 0;
    wxThread* thread = nullptr;
    // Counts received but not shown yet, shown when the timer ends.
    bool countsDue = false;
    wxTimer countsTimer;
    long layouts = 0;
};
