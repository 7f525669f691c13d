// The preview plays a clip's sound with its picture: from the clip's In, from wherever it is moved to,
// held while paused, and silent where there is no sound or no way to play it.
#include <chrono>
#include <cmath>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <thread>

#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProjectRendererMSW.h"
#include "platform/audio/AudioOutput.h"
#include "platform/timeline/PreviewEngine.h"
#include "platform/timeline/Timeline.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/SoundSinkTap.h"
#include "tests/support/WaitUntil.h"

namespace {

using qntimeline::PreviewEngine;
using Clock = std::chrono::steady_clock;
constexpr int kRate = PreviewEngine::kSampleRate;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class PreviewSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = MovieMediaFolder();
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/tone.avi"), 160, 120, 4, 10, true));
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/mute.avi"), 160, 120, 2, 10, false));
        WriteFlatPhoto(folder + wxT("/still.jpg"), 160, 120, wxColour(10, 90, 200));
    }

    // The preview the movie maker makes of one item.
    static std::unique_ptr<PreviewEngine> Preview(MMContentItemBase* item)
    {
        std::unique_ptr<MMContentItemBase> owned(item);
        qntimeline::Timeline timeline;
        qntimeline::TimelineGroup& video = timeline.AddGroup(qntimeline::MediaKind::Video);
        qntimeline::TimelineGroup& audio = timeline.AddGroup(qntimeline::MediaKind::Audio);
        MMRenderItem record(item);
        MMProjectRendererMSW::AddItemToTimeline(video, audio, record, 0);
        return std::make_unique<PreviewEngine>(std::move(timeline));
    }
    static MMCIVideo* Clip(const wxString& name, int seconds, int64_t in, int64_t out)
    {
        return ClipItem(folder + wxT("/") + name, seconds, in, out);
    }
    // Runs the preview's clock for the given seconds, feeding the sound as the player's clock does.
    static void RunFor(PreviewEngine& preview, double seconds)
    {
        const Clock::time_point until
            = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < until) {
            preview.FeedSound();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static void RunToEnd(PreviewEngine& preview)
    {
        const auto feed = [&] {
            preview.FeedSound();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        testwait::Reported(testwait::PollUntil([&] { return preview.Finished(); }, feed, testwait::kWaitLimit),
            "the preview to finish", testwait::kWaitLimit);
    }

    // The tone of the test clips is 440 Hz: the part of a block played from media time t matches
    // sin(2 pi 440 t) at some loudness, and a time off by a fraction of its period would not.
    static void ExpectToneFrom(const SoundSinkTap::Block& block, double mediaTime)
    {
        ASSERT_EQ(block.channels, 2);
        double along = 0, power = 0, residual = 0;
        for (int64_t i = 0; i < block.frames; ++i) {
            const double expected = std::sin(2 * M_PI * 440 * (mediaTime + static_cast<double>(i) / kRate));
            along += block.samples[static_cast<size_t>(i) * 2] * expected;
            power += expected * expected;
        }
        const double loudness = along / power;
        EXPECT_GT(loudness, 0.1);
        for (int64_t i = 0; i < block.frames; ++i) {
            const double expected = loudness * std::sin(2 * M_PI * 440 * (mediaTime + static_cast<double>(i) / kRate));
            const double left = block.samples[static_cast<size_t>(i) * 2];
            residual = std::max(residual, std::fabs(left - expected));
            EXPECT_EQ(block.samples[static_cast<size_t>(i) * 2 + 1], left);
        }
        EXPECT_LT(residual, 0.01);
    }

    static wxString folder;
};

wxString PreviewSoundTest::folder;

}  // namespace

TEST_F(PreviewSoundTest, AClipsSoundPlaysWholeFromItsInInStepWithThePicture)
{
    SoundSinkTap tap;
    // In at 1 s: the preview's time 0 is the clip's second 1.
    std::unique_ptr<PreviewEngine> preview = Preview(Clip(wxT("tone.avi"), 4, 1000, 3000));
    ASSERT_DOUBLE_EQ(preview->GetDuration(), 2.0);
    const Clock::time_point start = Clock::now();
    preview->Run();
    EXPECT_TRUE(preview->IsSounding());
    RunToEnd(*preview);
    const Clock::time_point pictureEnd = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return tap.Ended(1); }, "the sound to play its end"));

    const std::vector<SoundSinkTap::Block> blocks = tap.Blocks();
    ASSERT_EQ(tap.OutputsMade(), 1);
    ASSERT_FALSE(blocks.empty());
    // Every sample of the two seconds, once, in order.
    EXPECT_EQ(tap.FramesPlayed(), 2 * kRate);
    int64_t next = 0;
    for (const SoundSinkTap::Block& block : blocks) {
        EXPECT_EQ(block.firstFrame, next);
        next += block.frames;
    }
    ExpectToneFrom(blocks.front(), 1.0);
    ExpectToneFrom(blocks.back(), 1.0 + static_cast<double>(blocks.back().firstFrame) / kRate);
    // Each block sounds when the picture clock reaches its time, not before; the last soon after the
    // picture's end (the bound leaves room for a loaded machine).
    for (const SoundSinkTap::Block& block : blocks) {
        const double heard = Seconds(block.played - start);
        EXPECT_GE(heard + 0.03, block.seconds) << block.firstFrame;
    }
    EXPECT_LT(Seconds(blocks.back().played - pictureEnd), 1.0);
}

TEST_F(PreviewSoundTest, PauseHoldsTheSoundAndAMovedPositionPlaysFromThere)
{
    SoundSinkTap tap;
    std::unique_ptr<PreviewEngine> preview = Preview(Clip(wxT("tone.avi"), 4, 0, 4000));
    preview->Run();
    RunFor(*preview, 0.3);
    // On a loaded machine the sink may not have sounded yet: the clock runs on until it has.
    const auto feed = [&] {
        preview->FeedSound();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    ASSERT_TRUE(testwait::Reported(testwait::PollUntil([&] { return tap.FramesPlayed() > 0; }, feed, testwait::kWaitLimit),
        "the preview to sound", testwait::kWaitLimit));
    preview->Pause();
    const int64_t held = tap.FramesPlayedOnceStill(100, 60000);
    EXPECT_GT(held, 0);
    // The clock run on, fed as the player feeds it: sound that went on would land a third of a
    // second's frames, many of the sink's blocks.
    constexpr double kHeldSeconds = 0.3;
    RunFor(*preview, kHeldSeconds);
    EXPECT_EQ(tap.FramesPlayed(), held);
    // The sound heard stays with the picture: no more than the written lead ahead of where it paused.
    EXPECT_LE(static_cast<double>(held) / kRate, preview->GetPosition() + 0.05);

    // Moved while running, as the position slider does: the sound starts again at the new time.
    preview->Run();
    preview->SetPosition(2.5005);
    RunToEnd(*preview);
    ASSERT_TRUE(WaitUntil([&] { return tap.Ended(2); }, "the second output to play its end"));
    ASSERT_EQ(tap.OutputsMade(), 2);
    std::vector<SoundSinkTap::Block> moved;
    for (const SoundSinkTap::Block& block : tap.Blocks())
        if (block.output == 2)
            moved.push_back(block);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.front().firstFrame, 0);
    ExpectToneFrom(moved.front(), 2.5005);
    int64_t frames = 0;
    for (const SoundSinkTap::Block& block : moved)
        frames += block.frames;
    EXPECT_EQ(frames, 4 * kRate - std::llround(2.5005 * kRate));
}

TEST_F(PreviewSoundTest, WithoutSoundOrSoundDeviceThePictureRunsAlone)
{
    struct Case {
        const char* what;
        std::function<MMContentItemBase*()> item;
        bool deviceWorks;
    };
    const Case cases[] = {
        {"a photo",
            [] {
                auto* photo = new MMCIPhoto(new CIPhoto(folder + wxT("/still.jpg")));
                photo->Duration = 1;
                return static_cast<MMContentItemBase*>(photo);
            },
            true},
        {"a clip without sound", [] { return Clip(wxT("mute.avi"), 2, 0, 1000); }, true},
        {"no sound device", [] { return Clip(wxT("tone.avi"), 4, 0, 1000); }, false},
    };
    for (const Case& c : cases) {
        SoundSinkTap tap;
        if (!c.deviceWorks)
            qnaudio::SetSinkMaker([]() -> GstElement* { return nullptr; });
        std::unique_ptr<PreviewEngine> preview = Preview(c.item());
        preview->Run();
        EXPECT_FALSE(preview->IsSounding()) << c.what;
        RunFor(*preview, 0.2);
        EXPECT_GE(preview->GetPosition(), 0.15) << c.what;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(preview->Picture(32, 24, rgb)) << c.what;
        EXPECT_EQ(tap.FramesPlayed(), 0) << c.what;
    }
}
