/*
 * Runs a prepared render job on a detached thread and reports to the owner through a shared
 * outcome. Entry fills the outcome and posts growing percentages; OnExit, which runs after it,
 * posts the end. The shared pointer keeps the outcome usable here after the owner has detached.
 */
#include "movie/MovieRenderThread.h"

#include <cmath>

#include "app/common/ThreadRegistry.h"

wxDEFINE_EVENT(EVT_MOVIE_RENDER_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_MOVIE_RENDER_DONE, wxCommandEvent);

void MovieRenderOutcome::Post(wxEvent* event)
{
    // Held across the queueing, so once Detach returns no post can still be using the owner.
    std::lock_guard<std::mutex> guard(lock);
    if (owner)
        wxQueueEvent(owner, event);
    else
        delete event;
}

void MovieRenderOutcome::Detach()
{
    std::lock_guard<std::mutex> guard(lock);
    owner = nullptr;
}

MovieRenderThread::MovieRenderThread(std::unique_ptr<MMRenderJob> job, const wxString& path,
                                     std::shared_ptr<MovieRenderOutcome> outcome)
    : wxThread(wxTHREAD_DETACHED), job(std::move(job)), path(path.Clone()), outcome(std::move(outcome))
{
}

bool MovieRenderThread::Start() { return RunRegisteredThread(this); }

wxThread::ExitCode MovieRenderThread::Entry()
{
    try {
        outcome->complete = job->Run(path, [this](double done) {
            const int percent = static_cast<int>(std::floor(done * 100.0));
            // From -1, a done of 0.004 posts 0, 0.009 posts nothing more and 0.015 posts 1.
            if (percent > percentTold) {
                percentTold = percent;
                auto* event = new wxCommandEvent(EVT_MOVIE_RENDER_PROGRESS);
                event->SetInt(percent);
                outcome->Post(event);
            }
            return !outcome->cancel && !TestDestroy();
        });
    } catch (const MMProjectRenderer::MMProjectRendererException& error) {
        outcome->error = error.GetMessage().Clone();
    }
    // Frees the job on this thread, before OnExit posts the end.
    job.reset();
    return nullptr;
}

void MovieRenderThread::OnExit()
{
    outcome->Post(new wxCommandEvent(EVT_MOVIE_RENDER_DONE));
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
