// Starts the toolkit once for the tree tests; toolkit assertions fail the running test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "support/ToolkitStart.h"

namespace {

class TreeTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "library_tree_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(StartToolkit(argc, argv, [] { return new wxApp; })) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                                  << cond.utf8_string() << " " << msg.utf8_string();
        });
    }
    void TearDown() override
    {
        StopToolkit();
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new TreeTestEnvironment);

}  // namespace
