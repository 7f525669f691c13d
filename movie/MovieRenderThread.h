// Writes a prepared movie on a worker, so the movie maker's window stays live for the minutes a movie
// takes: EVT_MOVIE_RENDER_PROGRESS (the percent written, as the event's int) whenever it grows, and
// EVT_MOVIE_RENDER_DONE once at the end, after which the outcome may be read.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>
#include "movie/MMProjectRenderer.h"

wxDECLARE_EVENT(EVT_MOVIE_RENDER_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_MOVIE_RENDER_DONE, wxCommandEvent);

// What a render leaves: written by the worker only, read by the window after EVT_MOVIE_RENDER_DONE.
class MovieRenderOutcome
{
public:
    explicit MovieRenderOutcome(wxEvtHandler* owner) : owner(owner) {}

    // Queues the event to the owner, or drops it once the owner has gone.
    void Post(wxEvent* event);
    // The owner is going: nothing more reaches it.
    void Detach();

    bool complete = false;
    // The renderer's message when the render failed; empty when it completed or was cancelled.
    wxString error;
    std::atomic<bool> cancel{false};

private:
    std::mutex lock;
    wxEvtHandler* owner;
};

class MovieRenderThread : public wxThread
{
public:
    MovieRenderThread(std::unique_ptr<MMRenderJob> job, const wxString& path,
                      std::shared_ptr<MovieRenderOutcome> outcome);

    // Registered and running, or false (and the caller still owns the thread).
    bool Start();

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    std::unique_ptr<MMRenderJob> job;
    wxString path;
    std::shared_ptr<MovieRenderOutcome> outcome;
    int percentTold = -1;
};
