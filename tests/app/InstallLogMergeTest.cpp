/*
 * Checks how the lines of an install log are merged into the camera table and the program's
 * configuration. The Merge helper writes both input files into a scratch folder, runs
 * MergeInstallLog and then reopens camera.txt, so the assertions see what reached the disk. A
 * successful merge applies the locale, adds an unknown model under a free number and removes
 * install.log; a refused table leaves both files and the locale untouched. The last test covers
 * the readers of the camera table on their own.
 */
#include <gtest/gtest.h>
#include <memory>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "AppTestSupport.h"
#include "tests/support/ToolkitAssertionsFail.h"
#include "app/common/CameraModels.h"
#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"
#include "app/common/InstallLogMerge.h"

namespace {

// localeApplied is what the callback received and configLocale what was stored under /Locale;
// keeping them apart lets a test see that the merge did both.
struct MergeResult {
    bool merged = false;
    wxString localeApplied;
    std::unique_ptr<wxFileConfig> cameras;
    wxString configLocale;
};

MergeResult Merge(ScratchDir& dir, const char* installLog, const char* cameraTable)
{
    // A null text means the file is not created, which differs from an empty file.
    if (installLog)
        WriteFile(dir.File("install.log"), installLog);
    if (cameraTable)
        WriteFile(dir.File("camera.txt"), cameraTable);
    // A wxFileConfig read from an empty stream starts without entries and has no file behind it,
    // so no real settings are read or written.
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    MergeResult result;
    result.merged = MergeInstallLog(dir.WxFile("install.log"), dir.WxFile("camera.txt"), &config,
                                    [&](const wxString& name) { result.localeApplied = name; });
    config.Read("/Locale", &result.configLocale);
    result.cameras = OpenReadOnlyConfig(dir.WxFile("camera.txt"));
    return result;
}

// Gives an empty string for a null config as well as for a missing key, since Read leaves the
// string alone when it finds nothing. A test that must tell missing from empty uses HasEntry
// instead.
wxString Value(wxFileConfig* config, const char* key)
{
    wxString value;
    if (config)
        config->Read(key, &value);
    return value;
}

} // namespace

TEST(InstallLogMerge, NewModelTakesTheFirstFreeNumberAndTheFileIsConsumed)
{
    ScratchDir dir;
    const MergeResult r = Merge(dir,
                                "Locale=de_DE\nCameraModel=QN-2\nCameraDisplayName=Orvelle Two\n"
                                "CameraManualURL=http://example.invalid/m2\nCameraManualURLLang=\nCameraDriver=acquire2\n",
                                "[Model1]\nCameraModel=QN-1\nCameraDisplayName=Orvelle One\n");
    EXPECT_TRUE(r.merged);
    EXPECT_EQ(r.localeApplied, "de_DE");
    EXPECT_EQ(r.configLocale, "de_DE");
    EXPECT_FALSE(Exists(dir.File("install.log")));
    EXPECT_EQ(Value(r.cameras.get(), "/Model1/CameraModel"), "QN-1");
    EXPECT_EQ(Value(r.cameras.get(), "/Model2/CameraModel"), "QN-2");
    EXPECT_EQ(Value(r.cameras.get(), "/Model2/CameraDisplayName"), "Orvelle Two");
    EXPECT_EQ(Value(r.cameras.get(), "/Model2/CameraManualURL"), "http://example.invalid/m2");
    EXPECT_EQ(Value(r.cameras.get(), "/Model2/CameraDriver"), "acquire2");
    // The log names this key with an empty value, and such a value must not become an entry.
    EXPECT_FALSE(r.cameras->HasEntry("/Model2/CameraManualURLLang"));
}

TEST(InstallLogMerge, KnownModelAddsNothingButLocaleStillApplies)
{
    ScratchDir dir;
    const char* table = "[Model1]\nCameraModel=QN-1\nCameraDisplayName=Orvelle One\n";
    // Models are matched by CameraModel, so the new display name does not replace the old one.
    const MergeResult r = Merge(dir, "Locale=fr_FR\nCameraModel=QN-1\nCameraDisplayName=Changed\n", table);
    EXPECT_EQ(r.localeApplied, "fr_FR");
    EXPECT_FALSE(Exists(dir.File("install.log")));
    EXPECT_EQ(Value(r.cameras.get(), "/Model1/CameraDisplayName"), "Orvelle One");
    EXPECT_FALSE(r.cameras->HasGroup("/Model2"));
}

TEST(InstallLogMerge, MissingCameraTableIsCreatedAndNoInstallLogDoesNothing)
{
    ScratchDir dir;
    const MergeResult r = Merge(dir, "CameraModel=QN-9\nCameraDisplayName=Nine\n", nullptr);
    EXPECT_TRUE(r.localeApplied.empty());
    EXPECT_TRUE(r.configLocale.empty());
    EXPECT_EQ(Value(r.cameras.get(), "/Model1/CameraModel"), "QN-9");

    ScratchDir none;
    const MergeResult nothing = Merge(none, nullptr, nullptr);
    EXPECT_FALSE(nothing.merged);
    EXPECT_FALSE(Exists(none.File("camera.txt")));

    ScratchDir noModel;
    // Without a CameraModel line no group is added, but the locale still applies and the log is
    // consumed.
    const MergeResult empty = Merge(noModel, "Locale=de_DE\nCameraDisplayName=X\n", "");
    EXPECT_EQ(empty.localeApplied, "de_DE");
    EXPECT_FALSE(empty.cameras->HasGroup("/Model1"));
    EXPECT_FALSE(Exists(noModel.File("install.log")));
}

// A table the readers refuse (here nested far too deeply to parse) is neither parsed nor rewritten, and
// the hand-off waits for a usable table.
TEST(InstallLogMerge, UnusableCameraTableIsLeftAloneAndInstallLogKept)
{
    // The group name repeats "/a" 400000 times, which means as many nested groups below Model1.
    std::string deep = "[Model1";
    for (int i = 0; i < 400000; ++i)
        deep += "/a";
    deep += "]\nCameraModel=QN-1\n";
    const std::string installLog = "Locale=de_DE\nCameraModel=QN-2\nCameraDisplayName=Two\n";

    ScratchDir dir;
    WriteFile(dir.File("install.log"), installLog);
    WriteFile(dir.File("camera.txt"), deep);
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    wxString applied;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MergeInstallLog(dir.WxFile("install.log"), dir.WxFile("camera.txt"), &config,
                                 [&](const wxString& name) { applied = name; }));
    testing::internal::GetCapturedStderr();
    // Nothing may be applied before the table is accepted; with both files kept byte for byte, the
    // merge can run again in full later.
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(config.HasEntry("/Locale"));
    EXPECT_EQ(ReadFile(dir.File("install.log")), installLog);
    EXPECT_EQ(ReadFile(dir.File("camera.txt")), deep);
}

// Hand edits in either file (a repeated section, a key without a name) load without a toolkit assertion,
// and camera.txt is written back in a form its reader takes as it is.
TEST(InstallLogMerge, HandEditedFilesMerge)
{
    ToolkitAssertionsFail assertionsFail;
    ScratchDir dir;
    testing::internal::CaptureStderr();
    // Model1 and Model3 are taken, so QN-2 fills the gap at 2, and the second [Model1] section
    // joins the first.
    const MergeResult r = Merge(dir, "Locale=de_DE\n=stray\nCameraModel=QN-2\nCameraDisplayName=Two\n[x]\n[x]\n",
                                "[Model1]\nCameraModel=QN-1\n=v\n[Model3]\nCameraModel=QN-3\n[Model1]\n"
                                "CameraDisplayName=One\n");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.merged);
    EXPECT_EQ(r.localeApplied, "de_DE");
    EXPECT_EQ(Value(r.cameras.get(), "/Model1/CameraDisplayName"), "One");
    EXPECT_EQ(Value(r.cameras.get(), "/Model2/CameraModel"), "QN-2");
    EXPECT_EQ(Value(r.cameras.get(), "/Model3/CameraModel"), "QN-3");
    EXPECT_TRUE(ReviewConfigText(wxString::FromUTF8(ReadFile(dir.File("camera.txt")))).changes.empty());
}

TEST(CameraModelTable, DeepGroupBehindFormFeedIsRefusedAndRepeatsAreMerged)
{
    ToolkitAssertionsFail assertionsFail;
    ScratchDir dir;
    // wxFileConfig skips white space before a bracket, and a form feed is white space, so this
    // line still opens a group. The good lines before it show that the whole table is refused, not
    // only the bad part.
    std::string deep = "[Model1]\nCameraModel=QN-1\nCameraDisplayName=One\n\f[x=";
    for (int i = 0; i < 300000; ++i)
        deep += "/a";
    WriteFile(dir.File("camera.txt"), deep + "]\n");
    wxArrayString names;
    {
        wxLogNull quiet;
        EXPECT_FALSE(OpenCameraModelTable(dir.WxFile("camera.txt")));
        EXPECT_FALSE(GetCameraModelNames(names, dir.WxFile("camera.txt")));
    }

    WriteFile(dir.File("camera.txt"), "[Model1]\nCameraModel=QN-1\n[Model2]\nCameraDisplayName=Two\n"
                                      "[Model1]\nCameraDisplayName=One\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(GetCameraModelNames(names, dir.WxFile("camera.txt")));
    testing::internal::GetCapturedStderr();
    // names was also passed to the refused call, so a size of 2 shows that nothing of it is left
    // over. Model1 comes first although its name stands last in the file.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "One");
    EXPECT_EQ(names[1], "Two");
}
