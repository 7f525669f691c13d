// The toolkit for the benchmarks that draw windows: started once on the display, with image handlers
// and the shipped skin loaded. `ready` is false without a display.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/GuiEvents.h"
#include "ui/SkinDocument.h"

struct GuiToolkit
{
    GuiToolkit()
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        // The toolkit's box for a failed assertion waits for a click that never comes: the run stops instead.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            std::fprintf(stderr, "%s:%d: toolkit assertion in %s: %s %s\n", file.utf8_str().data(), line,
                         func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
            std::abort();
        });
        ready = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (ready) {
            wxInitAllImageHandlers();
            skin = std::make_unique<SkinDocument>();
            skin->LoadFrom(wxT(VYN_PROGRAM_DIR "/Controls.xml"));
        }
    }
    bool ready = false;
    std::unique_ptr<SkinDocument> skin;
};

inline GuiToolkit& GetGuiToolkit()
{
    static GuiToolkit toolkit;
    return toolkit;
}

// Runs the toolkit's events (what a worker posts arrives as one of them) until the condition holds;
// false after `seconds`.
template <typename Condition>
bool PumpUntil(Condition condition, double seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpGuiEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
