// The toolkit for the benchmarks that draw windows: started once on the display, with image handlers
// and the shipped skin loaded. `ready` is false without a display.
#pragma once
#include <memory>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "ui/SkinDocument.h"

struct GuiToolkit
{
    GuiToolkit()
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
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
