/*
 * Checks that ReplaceFileSafely swaps in new content completely or leaves the old file as it was.
 * The function gets a path and a writer callback, which fills a stream and returns whether it
 * succeeded. The tests make the writer, the permissions or the file size fail, then look at
 * content, mode, folder listing and logged errors. ErrorLog has to exist before the call it
 * observes, since it takes over the active log target.
 */
#include "app/common/SafeFileReplace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>
#include <wx/stream.h>

#include "tests/app/AppTestSupport.h"

namespace {

// Collects the error texts logged while it lives.
class ErrorLog : public wxLog
{
public:
    ErrorLog() : previous(wxLog::SetActiveTarget(this)) {}
    // Puts the old target back before this object is gone, so wxLog is not left with a pointer to
    // a destroyed one.
    ~ErrorLog() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> errors;

protected:
    // Does not call the base class, so records of other levels are dropped and nothing is shown
    // during the run.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            errors.push_back(text.utf8_string());
    }

private:
    wxLog* previous;
};

// The loop condition also covers a folder that could not be opened: it yields null at once and the
// list stays empty.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (dir)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A partly written text counts as failure, because LastWrite then reports fewer bytes than were
// asked for.
bool WriteText(wxOutputStream& stream, const std::string& text)
{
    stream.Write(text.data(), text.size());
    return stream.LastWrite() == text.size();
}

const std::string kOldContent = "the photo as it was, byte for byte\n";
// Far above the 4096 byte limit used below, so writing it must run into that limit.
const std::string kNewContent(200000, 'n');

// Follows links and masks out the file type bits. A missing file gives 0, which differs from each
// mode expected below.
mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST(SafeFileReplace, AFailedReplaceLeavesTheFileAndNoTemporaryAndSaysSo)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& path)> prepare;
        std::function<bool(wxOutputStream&)> write;
        rlim_t sizeLimit;  // 0: none
    };
    // In the last row the writer returns true although its write failed, so the error has to be
    // noticed from the stream and not from the callback's answer.
    const std::vector<Case> cases = {
        {"writer gives up half way", [](const std::string&) {},
         [](wxOutputStream& s) { WriteText(s, kNewContent.substr(0, 1000)); return false; }, 0},
        {"read-only file", [](const std::string& p) { chmod(p.c_str(), 0444); },
         [](wxOutputStream& s) { return WriteText(s, kNewContent); }, 0},
        {"disk full", [](const std::string&) {},
         [](wxOutputStream& s) { return WriteText(s, kNewContent); }, 4096},
        {"disk full, writer ignores the error", [](const std::string&) {},
         [](wxOutputStream& s) { WriteText(s, kNewContent); return true; }, 4096},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("photo.jpg");
        WriteFile(path, kOldContent);
        // 0640 is not what a newly created file would usually get, so a mode lost in the replacing
        // shows up.
        chmod(path.c_str(), 0640);
        c.prepare(path);
        // Read after prepare, which may have changed it: the read-only case expects 0444, the
        // others 0640.
        const mode_t mode = ModeOf(path);
        ErrorLog log;
        bool replaced = true;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
            replaced = ReplaceFileSafely(dir.WxFile("photo.jpg"), c.write);
        }
        EXPECT_FALSE(replaced) << c.what;
        EXPECT_EQ(ReadFile(path), kOldContent) << c.what;
        EXPECT_EQ(ModeOf(path), mode) << c.what;
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"photo.jpg"}) << c.what;
        // ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(log.errors.empty()) << c.what;
        // Only the last message has to name the file and say that it is unchanged; lower layers
        // may log errors of their own before it.
        EXPECT_NE(log.errors.back().find("photo.jpg"), std::string::npos) << log.errors.back();
        EXPECT_NE(log.errors.back().find("unchanged"), std::string::npos) << log.errors.back();
    }
}

TEST(SafeFileReplace, AFolderInThePlaceOfTheFileIsRefused)
{
    ScratchDir dir;
    mkdir(dir.File("photo.jpg").c_str(), 0755);
    ErrorLog log;
    EXPECT_FALSE(ReplaceFileSafely(dir.WxFile("photo.jpg"),
                                   [](wxOutputStream& s) { return WriteText(s, kNewContent); }));
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST(SafeFileReplace, ReplacesKeepingPermissionsAndLinksAndCreatesNewFiles)
{
    ScratchDir dir;
    WriteFile(dir.File("photo.jpg"), kOldContent);
    chmod(dir.File("photo.jpg").c_str(), 0640);
    // The link target is relative and is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("photo.jpg", dir.File("link.jpg").c_str()), 0);
    const auto write = [](wxOutputStream& s) { return WriteText(s, kNewContent); };

    ASSERT_TRUE(ReplaceFileSafely(dir.WxFile("photo.jpg"), write));
    EXPECT_EQ(ReadFile(dir.File("photo.jpg")), kNewContent);
    EXPECT_EQ(ModeOf(dir.File("photo.jpg")), 0640u);

    ASSERT_TRUE(ReplaceFileSafely(dir.WxFile("link.jpg"),
                                  [](wxOutputStream& s) { return WriteText(s, "through the link"); }));
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. Renaming a new file over the
    // link would leave a regular file here.
    ASSERT_EQ(lstat(dir.File("link.jpg").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(dir.File("photo.jpg")), "through the link");

    // With this mask a new file gets 0666 without 022, which is 0644, whatever mask the test run
    // was started with.
    const mode_t mask = umask(022);
    ASSERT_TRUE(ReplaceFileSafely(dir.WxFile("new.jpg"), write));
    umask(mask);
    EXPECT_EQ(ReadFile(dir.File("new.jpg")), kNewContent);
    EXPECT_EQ(ModeOf(dir.File("new.jpg")), 0644u);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"link.jpg", "new.jpg", "photo.jpg"}));
}
