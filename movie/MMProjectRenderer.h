// What the movie maker asks of a renderer: previewing one item in its owner window and writing a whole
// project as a movie file. Every failure throws MMProjectRendererException with its message.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class MMContentItemBase;
class MMProject;
class wxWindow;

// A project's movie made ready on the GUI thread (every frame's file checked, text slides written) and
// then written on any thread: it holds what it needs and refers to no item of the project.
class MMRenderJob
{
public:
    // Told the part written so far (0 to 1); false stops the render.
    using Progress = std::function<bool(double done)>;

    virtual ~MMRenderJob() = default;
    // True once the file is complete; false when progress stopped it, and then no file is left. Throws
    // MMProjectRenderer::MMProjectRendererException on failure, leaving no file either.
    virtual bool Run(const wxString& path, const Progress& progress) = 0;
};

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
    virtual void RenderToFile(MMProject* project, const wxString& path)
    {
        if (std::unique_ptr<MMRenderJob> job = PrepareRender(project))
            job->Run(path, nullptr);
    }
    // On the GUI thread; none without a project.
    virtual std::unique_ptr<MMRenderJob> PrepareRender(MMProject* project) = 0;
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
    // What shows around a picture whose shape differs from the movie's; taken by the next preview.
    virtual void SetBackground(const wxColour& colour) { background = colour; }
    const wxColour& GetBackground() const { return background; }

protected:
    wxWindow* owner = nullptr;
    MMContentItemBase* previewItem = nullptr;
    wxColour background = *wxBLACK;
};
