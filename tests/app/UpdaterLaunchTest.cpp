// The updater's schedule and command line, and a real start of a stand-in updater that records what it
// was given.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <wx/fileconf.h>

#include "app/UpdaterLaunch.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

wxDateTime Date(int year, wxDateTime::Month month, int day, int hour = 0)
{
    return wxDateTime(day, month, year, hour);
}

TEST(UpdateSchedule, DueAfterItsPeriodAndNeverWhenSwitchedOff)
{
    const wxDateTime now = Date(2026, wxDateTime::Dec, 15, 0);
    struct Case {
        const char* periodId;
        const char* lastCheck;
        bool due;
    } cases[] = {
        {"", "", true},                    // new installation: no last check
        {"-1", "", false},                 // switched off for good
        {"0", "2026-12-08", true},         // exactly 168 hours ago
        {"0", "2026-12-09", false},
        {"1", "2026-12-01", false},        // monthly: 672 hours
        {"5", "2026-11-17", true},         // any other number is monthly too
        {"5", "2026-11-18", false},
        {"weekly", "2026-12-08", true},    // no number counts as 0
        {"0", "not a date", true},         // the earliest possible time
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUpdateDue(c.periodId, c.lastCheck, now), c.due) << c.periodId << " / " << c.lastCheck;
}

TEST(UpdaterCommand, FillsTheThreeValuesIntoSeparateArguments)
{
    EXPECT_EQ(BuildUpdaterCommand(wxT("VQSetup"), wxT("-q %u %s %s"), 4242, wxT("1.6.79"), wxT("de_DE")),
              (std::vector<std::string>{"VQSetup", "-q", "4242", "1.6.79", "de_DE"}));
    EXPECT_EQ(BuildUpdaterCommand(wxT("/opt/up"), wxT("--pid=%lu --v=%s 100%% %s"), 7, wxT("1.6.79"), wxT("pt")),
              (std::vector<std::string>{"/opt/up", "--pid=7", "--v=1.6.79", "100%", "pt"}));
}

TEST(UpdaterCommand, RefusesWhatWouldChangeTheCommand)
{
    // Extra or wrong conversions would read values that are not there.
    EXPECT_TRUE(BuildUpdaterCommand(wxT("VQSetup"), wxT("%s %s %s"), 1, wxT("v"), wxT("en_US")).empty());
    EXPECT_TRUE(BuildUpdaterCommand(wxT("VQSetup"), wxT("%u %s %s %s"), 1, wxT("v"), wxT("en_US")).empty());
    EXPECT_TRUE(BuildUpdaterCommand(wxT("VQSetup"), wxT("%u %n"), 1, wxT("v"), wxT("en_US")).empty());
    EXPECT_TRUE(BuildUpdaterCommand(wxT(" "), wxT("%u"), 1, wxT("v"), wxT("en_US")).empty());
    // A locale with blanks or quotes cannot add arguments.
    EXPECT_EQ(BuildUpdaterCommand(wxT("VQSetup"), wxT("%u %s %s"), 1, wxT("v"), wxT("en_US --install evil")),
              (std::vector<std::string>{"VQSetup", "1", "v", "en_US"}));
}

TEST(UpdaterStart, RunsTheProgramWithItsArgumentsAndNoShell)
{
    ScratchDir dir;
    const std::string record = dir.File("argv.txt");
    const std::string program = dir.File("stand in updater.sh");
    WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n");
    chmod(program.c_str(), 0755);

    auto* config = new wxFileConfig(wxT("t"), wxT("t"), dir.WxFile("Config.txt"), wxString(), wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase* previous = wxConfigBase::Set(config);
    config->Write(wxT("/Updates/Setup"), wxString::FromUTF8(program));
    config->Write(wxT("/Updates/Cmd"), wxT("%u %s $(touch pwned) %s"));
    EXPECT_TRUE(StartUpdater(wxT("/Updates/Cmd")));
    WaitUntil(
        [&] { return ReadFile(record).find("en_US") != std::string::npos; }, "the updater's record of its arguments");
    const std::string text = ReadFile(record);
    EXPECT_NE(text.find("1.6.79\n$(touch\npwned)\nen_US\n"), std::string::npos) << text;
    EXPECT_FALSE(Exists(dir.File("pwned")));

    config->Write(wxT("/Updates/Setup"), wxT(""));
    EXPECT_FALSE(StartUpdater(wxT("/Updates/Cmd")));
    delete wxConfigBase::Set(previous);
}

}  // namespace
