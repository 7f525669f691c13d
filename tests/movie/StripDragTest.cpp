// The frame strip's reorder as a person does it: the pointer pressed on a frame, moved across the strip
// and released, through the X server's input (xdotool) on a display of the test's own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/PumpUntil.h"

extern char** environ;

namespace {

class StripDragTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const wxString folder = MovieMediaFolder();
        WriteFlatPhoto(folder + wxT("/a.jpg"), 160, 120, wxColour(200, 40, 40));
        WriteFlatPhoto(folder + wxT("/b.jpg"), 160, 120, wxColour(40, 200, 40));
        WriteFlatPhoto(folder + wxT("/c.jpg"), 160, 120, wxColour(40, 40, 200));
    }
    void SetUp() override
    {
        for (const wxString name : {wxT("a"), wxT("b"), wxT("c")}) {
            frames.Insert(new MMCIPhoto(new CIPhoto(MovieMediaFolder() + wxT("/") + name + wxT(".jpg"))), -1);
            frames.Insert(new MMCITransition(), -1);
        }
        window = new wxFrame(nullptr, wxID_ANY, wxT("Strip"), wxPoint(0, 0), wxSize(1100, 300));
        strip = new MovieMakerThumbnailStrip(window, wxID_ANY, wxDefaultPosition, wxDefaultSize,
            wxHSCROLL | wxBORDER_NONE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, wxT("MovieMakerThumbnailStrip"));
        strip->SetSize(0, 0, 1100, strip->GetBestSize().y);
        strip->SetItems(&frames);
        window->Show();
        window->Raise();
        // Mapped and placed before the pointer goes there.
        PumpUntil([&] { return strip->IsShownOnScreen(); }, "the strip to be on the screen");
        PumpFor(std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        strip->SetItems(nullptr);
        window->Destroy();
        DrainGuiEvents();
        wxTheApp->ProcessIdle();
    }

    wxString Order() const
    {
        wxString text;
        for (int i = 0; i < frames.GetCount(); ++i) {
            MMContentItemBase* item = frames.Item(i);
            text += item->type == MM_TRANSITION ? wxString(wxT("T")) : wxFileName(item->GetFilePath()).GetName();
            text += wxT(" ");
        }
        return text.Trim();
    }
    // The screen point in the middle of a slot, or just past the last one.
    wxPoint OnSlot(int index) const
    {
        const wxRect slot = strip->SlotRect(index);
        return strip->ClientToScreen(
            strip->CalcScrolledPosition(slot.GetPosition() + wxPoint(slot.width / 2, slot.height / 3)));
    }
    wxPoint PastTheEnd() const
    {
        const wxRect last = strip->SlotRect(frames.GetCount() - 1);
        return strip->ClientToScreen(strip->CalcScrolledPosition(wxPoint(last.GetRight() + 40, last.y + 20)));
    }
    // Press at one point, move in steps past the drag threshold, release at the other.
    bool DragWithPointer(const wxPoint& from, const wxPoint& to)
    {
        auto at = [](int x, int y) {
            return std::vector<std::string> {"mousemove", "--sync", std::to_string(x), std::to_string(y)};
        };
        std::vector<std::string> args {"xdotool"};
        auto add = [&args](const std::vector<std::string>& more) { args.insert(args.end(), more.begin(), more.end()); };
        // Without waiting for the move: the pointer may be there already.
        add({"mousemove", std::to_string(from.x), std::to_string(from.y)});
        add({"sleep", "0.2", "mousedown", "1", "sleep", "0.2"});
        add(at(from.x + 8, from.y));
        add({"sleep", "0.1"});
        add(at(from.x + 24, from.y + 2));
        add({"sleep", "0.3"});
        add(at((from.x + to.x) / 2, to.y));
        add({"sleep", "0.2"});
        add(at(to.x - 3, to.y));
        add({"sleep", "0.2"});
        add(at(to.x, to.y));
        add({"sleep", "0.4", "mouseup", "1", "sleep", "0.2"});
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        int status = 0;
        // The toolkit runs its own loop while the drag lasts; between, this one keeps the window alive.
        if (PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, "xdotool's drag to end")) {
            PumpFor(std::chrono::milliseconds(200));
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }

    MMFrameList frames;
    wxFrame* window = nullptr;
    MovieMakerThumbnailStrip* strip = nullptr;
};

}  // namespace

TEST_F(StripDragTest, DraggingAFrameWithThePointerMovesItWithItsTransition)
{
    struct Case {
        const char* what;
        int from;  // slot pressed on
        int to;  // slot released on; -1 past the end, -2 outside the strip
        const char* order;
        int current;  // the selected element afterwards
    };
    const Case cases[] = {
        {"the first photo past the end", 0, -1, "b T c T a T", 4},
        {"the last photo onto the first", 4, 0, "c T a T b T", 0},
        {"the first photo onto the last", 0, 4, "b T a T c T", 2},
        {"the middle photo where it already is", 2, 4, "a T b T c T", 2},
        {"a transition does not move", 1, -1, "a T b T c T", 1},
        {"a photo released outside the strip", 2, -2, "a T b T c T", 2},
    };
    for (const Case& c : cases) {
        // Back to the first order, the first frame selected.
        // Held here while the list lets go of them.
        std::vector<CountedRef<MMContentItemBase>> sorted(6);
        for (int i = 0; i < frames.GetCount(); ++i) {
            MMContentItemBase* item = frames.Item(i);
            const wxString name = wxFileName(item->GetFilePath()).GetName();
            const int slot = item->type == MM_TRANSITION ? -1 : (name[0] - 'a') * 2;
            if (slot >= 0) {
                sorted[static_cast<size_t>(slot)] = item;
                sorted[static_cast<size_t>(slot) + 1] = frames.Item(i + 1);
            }
        }
        while (frames.GetCount() > 0)
            frames.RemoveAt(0);
        for (const CountedRef<MMContentItemBase>& item : sorted)
            frames.Insert(item.get(), -1);
        frames.current = 0;
        strip->RefreshItems();
        PumpFor(std::chrono::milliseconds(100));
        ASSERT_EQ(Order(), wxT("a T b T c T"));

        const wxPoint to = c.to == -1 ? PastTheEnd()
            : c.to == -2              ? window->ClientToScreen(wxPoint(500, window->GetClientSize().y - 10))
                                      : OnSlot(c.to);
        ASSERT_TRUE(DragWithPointer(OnSlot(c.from), to)) << c.what;
        EXPECT_EQ(Order(), wxString(c.order)) << c.what;
        EXPECT_EQ(frames.current, c.current) << c.what;
    }
}
