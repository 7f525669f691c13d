// Starts the toolkit once for the whole test program: windows, fonts and bitmaps need it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "support/ToolkitStart.h"

namespace {

class ControlsTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "ui_controls_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(StartToolkit(argc, argv, [] { return new wxApp; })) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
        // Log lines go to stderr instead of message boxes that nobody closes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // A toolkit assertion fails the test instead of opening a dialog.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                              const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line)
                << "toolkit assertion in " << func.utf8_string() << ": " << cond.utf8_string()
                << " " << msg.utf8_string();
        });
    }

    void TearDown() override
    {
        StopToolkit();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ControlsTestEnvironment);

}  // namespace
