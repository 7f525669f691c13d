// The movie maker's preview window over a big photo: the photo's first picture is the decode of the whole
// file, and the window's event loop keeps turning while a worker makes it.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProjectRendererMSW.h"
#include "platform/timeline/PreviewEngine.h"
#include "platform/timeline/Timeline.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/GuiStallMeter.h"
#include "tests/support/HeldCallWatch.h"
#include "tests/support/PumpUntil.h"

namespace {

// Turns of the meter's 5 ms timer while the photo is decoded: its opening on the preview's worker is held
// until the loop has turned that often, so the loop is seen turning while the worker works however fast the
// machine decodes. When the window's paint decoded, the photo was opened on the GUI thread and the loop
// stood still meanwhile.
constexpr int kTurnsWhileDecoding = 5;

}  // namespace

TEST(PreviewPictureTest, ABigPhotoIsPreviewedWhileTheLoopTurns)
{
    const wxString path = MovieMediaFolder() + wxT("/preview-big.jpg");
    WriteFlatPhoto(path, 4000, 3000, wxColour(10, 90, 200));
    auto* owner = new wxFrame(nullptr, wxID_ANY, wxT("preview"), wxDefaultPosition, wxSize(400, 300));
    owner->Show();
    MMCIPhoto item(new CIPhoto(path));
    item.Duration = 2;
    {
        MMProjectRendererMSW renderer;
        renderer.SetOwner(owner);
        GuiStallMeter meter;
        {
            const HeldCallWatch opens("avformat_open_input", path.utf8_string(), [&meter] { return meter.Turns(); },
                                      kTurnsWhileDecoding);
            meter.Begin();
            renderer.SetPreviewItem(&item);
            renderer.SetVideoSize(wxSize(320, 240));
            ASSERT_TRUE(PumpUntil([&] { return renderer.PreviewPicturesShown() > 0; }, "the photo's picture shown"));
            const int turns = meter.Turns();
            meter.End();
            std::printf("longest stall previewing a 4000 x 3000 photo: %.1f ms (%d turns)\n", meter.LongestStall(),
                        turns);
            EXPECT_GE(turns, kTurnsWhileDecoding) << "the loop turned while the photo was decoded";
            ASSERT_GE(opens.Calls(), 1) << "openings of the photo";
            EXPECT_EQ(0, opens.CallsOnWatchingThread()) << "openings on the GUI thread";
            EXPECT_EQ(0, opens.CallsHeldInVain()) << "openings held " << testwait::kWaitLimit.count()
                                                  << " s while the loop did not turn " << kTurnsWhileDecoding << " times";
        }

        // The picture shown is the preview engine's own picture of the photo at the start.
        qntimeline::Timeline timeline;
        auto& video = timeline.AddGroup(qntimeline::MediaKind::Video);
        auto& audio = timeline.AddGroup(qntimeline::MediaKind::Audio);
        MMRenderItem record(&item);
        MMProjectRendererMSW::AddItemToTimeline(video, audio, record, 0, true);
        qntimeline::PreviewEngine engine(std::move(timeline));
        std::vector<uint8_t> expected;
        ASSERT_TRUE(engine.Picture(320, 240, expected));
        std::vector<uint8_t> shown;
        ASSERT_TRUE(renderer.LatestPreviewPicture(shown));
        EXPECT_TRUE(shown == expected) << "the shown picture differs from the engine's";
        ASSERT_EQ(shown.size(), 320u * 240u * 3u);
        wxImage image(320, 240, shown.data(), true);
        EXPECT_TRUE(Near(MiddleColour(image), wxColour(10, 90, 200), 8)) << MiddleColour(image).GetAsString();
    }
    owner->Destroy();
}
