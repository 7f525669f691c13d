// Starts the toolkit once for a whole GUI test program (windows, fonts and bitmaps need it).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "support/ToolkitStart.h"

namespace {

class WxGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "vyn_gui_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(StartToolkit(argc, argv, [] { return new wxApp; })) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
    }

    void TearDown() override
    {
        StopToolkit();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WxGuiEnvironment);

}  // namespace
