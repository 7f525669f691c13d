// The update settings dialog, driven from inside its own modal loop.
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/radiobut.h>

#include "app/DlgUpdates.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

// A file that does not exist yet reads as an empty string, so a caller can poll for a file that
// another process has still to write.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The handler runs inside this call, chosen by the id; the event goes straight to the dialog, so
// no real button is pressed.
void Click(wxWindow* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(click);
}

struct Shown {
    bool check = false;
    bool weekly = false;
    bool monthly = false;
    bool radiosEnabled = false;
};

// Opens the dialog for a stored period, records what it shows, lets the action run, and returns how it
// ended.
int RunDialog(const wxString& periodId, Shown& shown, const std::function<void(DlgUpdates&)>& action)
{
    // Stored before the dialog is built, so the dialog cannot see the period left by an earlier
    // run.
    wxConfigBase::Get()->Write(wxT("/Updates/PeriodId"), periodId);
    DlgUpdates dialog(nullptr);
    // ShowModal blocks, so the work is queued first and runs once the modal loop turns. The state
    // is recorded before the action changes it. The action must end the dialog, or this function
    // does not return.
    dialog.CallAfter([&] {
        shown.check = dialog.GetCheckBox()->GetValue();
        shown.weekly = dialog.GetWeekly()->GetValue();
        shown.monthly = dialog.GetMonthly()->GetValue();
        shown.radiosEnabled = dialog.GetWeekly()->IsEnabled() && dialog.GetMonthly()->IsEnabled();
        action(dialog);
    });
    return dialog.ShowModal();
}

TEST(UpdateSettings, ShowsTheStoredPeriodAndOkStoresTheChoice)
{
    Shown shown;
    EXPECT_EQ(RunDialog(wxT("1"), shown, [](DlgUpdates& d) { Click(&d, wxID_OK); }), wxID_OK);
    EXPECT_TRUE(shown.check);
    EXPECT_TRUE(shown.monthly);
    EXPECT_FALSE(shown.weekly);
    EXPECT_EQ(wxConfigBase::Get()->Read(wxT("/Updates/PeriodId"), wxString()), wxT("1"));

    EXPECT_EQ(RunDialog(wxT("-1"), shown, [](DlgUpdates& d) {
        // Ticking the box enables the periods again; the choice then is weekly.
        d.GetCheckBox()->SetValue(true);
        // SetValue changes the box without sending an event, so the tick a user would cause is
        // sent by hand, with 1 for checked.
        wxCommandEvent tick(wxEVT_CHECKBOX, DlgUpdates::kCheckId);
        tick.SetInt(1);
        d.GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(d.GetWeekly()->IsEnabled());
        Click(&d, wxID_OK);
    }), wxID_OK);
    EXPECT_FALSE(shown.check);
    EXPECT_FALSE(shown.radiosEnabled);
    EXPECT_TRUE(shown.weekly);
    // The run began with "-1" and only the box was ticked, so "0" is the weekly radio that was
    // already selected.
    EXPECT_EQ(wxConfigBase::Get()->Read(wxT("/Updates/PeriodId"), wxString()), wxT("0"));

    // Cancel writes nothing.
    EXPECT_EQ(RunDialog(wxT("5"), shown, [](DlgUpdates& d) {
        // With OK, a cleared box would be stored as "-1"; finding "5" afterwards shows that Cancel
        // dropped the change.
        d.GetCheckBox()->SetValue(false);
        d.EndModal(wxID_CANCEL);
    }), wxID_CANCEL);
    EXPECT_TRUE(shown.check);
    EXPECT_FALSE(shown.weekly) << "a period the dialog does not offer selects neither";
    EXPECT_FALSE(shown.monthly);
    EXPECT_EQ(wxConfigBase::Get()->Read(wxT("/Updates/PeriodId"), wxString()), wxT("5"));
}

TEST(UpdateSettings, CheckNowStartsTheUpdaterAndSavesLikeOk)
{
    const std::string record = frametest::Home() + "/updater-argv.txt";
    const std::string program = frametest::Home() + "/updater.sh";
    {
        std::ofstream script(program);
        // Each argument goes on its own line, which is why the search below includes the newline.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << "'\n";
    }
    // The stream creates the script without execute permission.
    chmod(program.c_str(), 0755);
    wxConfigBase::Get()->Write(wxT("/Updates/Setup"), wxString::FromUTF8(program));
    wxConfigBase::Get()->Write(wxT("/Updates/Cmd"), wxT("%u %s %s"));
    Shown shown;
    EXPECT_EQ(RunDialog(wxT("0"), shown, [](DlgUpdates& d) {
        d.GetCheckBox()->SetValue(false);
        Click(&d, DlgUpdates::kCheckNowId);
    }), wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->Read(wxT("/Updates/PeriodId"), wxString()), wxT("-1"));
    // The updater is a separate process and may write its record after the dialog has closed.
    WaitUntil(
        [&] { return ReadAll(record).find("1.6.79\n") != std::string::npos; }, "the updater's record of its arguments");
    EXPECT_NE(ReadAll(record).find("1.6.79\n"), std::string::npos) << ReadAll(record);
}

}  // namespace
