/*
 * Checks how AppResources finds graphics files and the program's icon, using a temporary folder in
 * place of the shipped graphics. The fixture installs its own global config whose graphics path
 * leads to that folder, and takes both away afterwards. A modal hook stands in for the user, so a
 * reported missing file is counted and read without a box waiting for an answer.
 */
#include "app/common/AppResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "app/common/FileOperations.h"

namespace {

// Answers every modal dialog with OK at once and remembers what it was asked.
class DialogAnswerer : public wxModalDialogHook
{
public:
    DialogAnswerer() { Register(); }
    ~DialogAnswerer() override { Unregister(); }
    int shown = 0;
    wxString message;
    wxString title;

protected:
    // Any result but wxID_NONE keeps the dialog from being shown, and ShowModal returns it.
    // Dialogs of other classes are counted too but leave the texts as they were.
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        if (wxMessageDialog* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            message = box->GetMessage();
            title = box->GetTitle();
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class AppResourcesGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/resourcesgui-XXXXXX";
        folder = mkdtemp(pattern);
        config = new wxFileConfig(wxT("test"), wxEmptyString, wxString::FromUTF8(folder + "/Config.txt"),
                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        previous = wxConfigBase::Set(config);
        wxFileName relative = wxFileName::DirName(wxString::FromUTF8(folder));
        // The graphics path is written relative to the program's folder: from /a/b, /tmp/x becomes
        // ../../tmp/x.
        relative.MakeRelativeTo(wxFileName(GetProgramFilePath(wxString())).GetPath());
        config->Write(wxT("/Paths/Graphics"), relative.GetFullPath());
    }
    void TearDown() override
    {
        // The old config goes back first, so the global pointer does not refer to a deleted
        // object.
        wxConfigBase::Set(previous);
        delete config;
        std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
    wxFileConfig* config = nullptr;
    wxConfigBase* previous = nullptr;
    AppResources resources;
};

TEST_F(AppResourcesGui, MissingReportedFileShowsOneBoxAndGivesNothing)
{
    std::system(("mkdir -p " + folder + "/html && touch " + folder + "/html/main_menu.html").c_str());
    DialogAnswerer answerer;
    // The present file comes first, to show that asking for a report raises no box by itself.
    EXPECT_EQ(resources.FindGraphicsFile(wxT("main_menu.html"), wxT("html"), true),
              wxString::FromUTF8(folder + "/html/main_menu.html"));
    EXPECT_EQ(answerer.shown, 0);

    EXPECT_EQ(resources.FindGraphicsFile(wxT("absent.html"), wxT("html"), true), wxString());
    EXPECT_EQ(answerer.shown, 1);
    EXPECT_EQ(answerer.message, wxT("Graphics file not found:\n") +
                                    wxString::FromUTF8(folder + "/html/absent.html"));
    EXPECT_EQ(answerer.title, wxT("Message"));
}

TEST_F(AppResourcesGui, IconIsLoadedByNameWithoutRegardToCase)
{
    wxImage picture(48, 48);
    picture.SetRGB(wxRect(0, 0, 48, 48), 200, 40, 40);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(folder + "/ORVELLE.png"), wxBITMAP_TYPE_PNG));

    resources.LoadAppIcon();  // the built-in default names no icon
    EXPECT_FALSE(resources.GetIcon().IsOk());

    config->Write(wxT("/IconName"), wxT("orvelle"));
    resources.LoadAppIcon();
    ASSERT_TRUE(resources.GetIcon().IsOk());
    EXPECT_GT(resources.GetIcon().GetWidth(), 0);

    // A name that leads out of the folder gives no icon, and the one loaded just before is
    // dropped, not kept.
    config->Write(wxT("/IconName"), wxT("../ORVELLE"));
    resources.LoadAppIcon();
    EXPECT_FALSE(resources.GetIcon().IsOk());
}

}  // namespace
