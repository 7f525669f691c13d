// What the movie maker asks of a renderer: previewing one item in its owner window and writing a whole
// project as a movie file. Every failure throws MMProjectRendererException with its message.
#pragma once
#include <cstdint>
#include <wx/gdicmn.h>
#include <wx/string.h>

class MMContentItemBase;
class MMProject;
class wxWindow;

class MMProjectRenderer
{
public:
    class MMProjectRendererException
    {
    public:
        explicit MMProjectRendererException(const wxString& message) : message(message) {}
        const wxString& GetMessage() const { return message; }

    private:
        wxString message;
    };

    enum State { Stopped = 0, Paused = 1, Running = 2 };

    virtual ~MMProjectRenderer() = default;

    // Blocks until the file is written.
    virtual void RenderToFile(MMProject* project, const wxString& path) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual int GetState() = 0;
    virtual void SetPosition(int64_t milliseconds) = 0;
    virtual int64_t GetPosition() = 0;
    virtual wxWindow* GetOwner() { return owner; }
    virtual void SetOwner(wxWindow* window) { owner = window; }
    virtual void SetVideoSize(const wxSize& size) = 0;
    virtual wxSize GetVideoSize() = 0;
    virtual bool IsFullScreen() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual MMContentItemBase* GetPreviewItem() { return previewItem; }
    virtual void SetPreviewItem(MMContentItemBase* item) { previewItem = item; }

protected:
    wxWindow* owner = nullptr;
    MMContentItemBase* previewItem = nullptr;
};
