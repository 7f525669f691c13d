// Sound written to an output, played into a sink that keeps what reached it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <gst/gst.h>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "tests/support/SoundSinkTap.h"
#include "tests/support/WaitUntil.h"

using qnaudio::AudioError;
using qnaudio::AudioOutput;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;

// Stereo frames whose left sample counts the frame and whose right one is its negative.
std::vector<float> CountingFrames(int64_t first, int frames)
{
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i) * 2] = static_cast<float>(first + i) / 65536.0f;
        samples[static_cast<size_t>(i) * 2 + 1] = -static_cast<float>(first + i) / 65536.0f;
    }
    return samples;
}

void WriteCounting(AudioOutput& output, int frames)
{
    for (int done = 0; done < frames; done += 1024) {
        const int count = std::min(1024, frames - done);
        const std::vector<float> samples = CountingFrames(output.WrittenFrames(), count);
        output.Write(samples.data(), count);
    }
}

// Every frame from 0 on reached the sink once, in order, unchanged.
void ExpectCountingFrames(const std::vector<SoundSinkTap::Block>& blocks, int64_t total)
{
    int64_t next = 0;
    for (const SoundSinkTap::Block& block : blocks) {
        ASSERT_EQ(block.channels, 2);
        ASSERT_EQ(block.firstFrame, next);
        EXPECT_NEAR(block.seconds, static_cast<double>(next) / kRate, 1e-6);
        for (int64_t i = 0; i < block.frames; ++i) {
            ASSERT_EQ(block.samples[static_cast<size_t>(i) * 2], static_cast<float>(next + i) / 65536.0f);
            ASSERT_EQ(block.samples[static_cast<size_t>(i) * 2 + 1], -static_cast<float>(next + i) / 65536.0f);
        }
        next += block.frames;
    }
    EXPECT_EQ(next, total);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

TEST(AudioOutputTest, WrittenSoundReachesTheSinkWholeInOrderAndAtTheClocksPace)
{
    SoundSinkTap tap;
    const int total = kRate * 6 / 10;
    {
        AudioOutput output(kRate, 2);
        WriteCounting(output, total);
        output.EndOfSound();
        const Clock::time_point start = Clock::now();
        output.Play();
        ASSERT_TRUE(WaitUntil([&] { return tap.Ended(1); }, "the output to play its end"));
        // Played as a device would: not all at once but over the sound's length.
        EXPECT_GE(Seconds(Clock::now() - start), 0.55);
        const std::vector<SoundSinkTap::Block> blocks = tap.Blocks();
        ExpectCountingFrames(blocks, total);
        // No block sounds before its time.
        for (const SoundSinkTap::Block& block : blocks)
            EXPECT_GE(Seconds(block.played - start) + 0.02, block.seconds) << block.firstFrame;
    }
    EXPECT_EQ(tap.OutputsMade(), 1);
}

TEST(AudioOutputTest, PauseHoldsTheSoundAndPlayGoesOnFromThere)
{
    SoundSinkTap tap;
    AudioOutput output(kRate, 2);
    WriteCounting(output, kRate);
    output.EndOfSound();
    output.Play();
    ASSERT_TRUE(WaitUntil([&] { return tap.FramesPlayed() > kRate / 10; }, "a tenth of a second played"));
    output.Pause();
    const int64_t held = tap.FramesPlayedOnceStill(100, 60000);
    // An output that went on playing would land a third of a second's frames in this, many of the
    // sink's blocks. Ended early by a block.
    constexpr std::chrono::milliseconds kHeldWindow {300};
    testwait::PollUntil([&] { return tap.FramesPlayed() != held; }, testwait::Rest, kHeldWindow);
    EXPECT_EQ(tap.FramesPlayed(), held);
    EXPECT_LT(held, kRate);

    output.Play();
    ASSERT_TRUE(WaitUntil([&] { return tap.Ended(1); }, "the output to play its end"));
    ExpectCountingFrames(tap.Blocks(), kRate);
    EXPECT_FALSE(output.Failed());
}

TEST(AudioOutputTest, FormatsAndSinksThatCannotPlayAreRefused)
{
    struct Case {
        const char* what;
        int rate;
        int channels;
        const char* sink;  // a sink element and a device property to give it; none makes no sink
        const char* device;
    };
    const Case cases[] = {
        {"no channel", kRate, 0, "fakesink", nullptr},
        {"three channels", kRate, 3, "fakesink", nullptr},
        {"no rate", 0, 2, "fakesink", nullptr},
        {"no sink can be made", kRate, 2, nullptr, nullptr},
        {"a device that is not there", kRate, 2, "alsasink", "hw:QnNoSuchCard"},
    };
    for (const Case& c : cases) {
        qnaudio::SetSinkMaker([&c]() -> GstElement* {
            if (!c.sink)
                return nullptr;
            GstElement* sink = gst_element_factory_make(c.sink, nullptr);
            if (sink && c.device)
                g_object_set(sink, "device", c.device, nullptr);
            return sink;
        });
        EXPECT_THROW(AudioOutput(c.rate, c.channels), AudioError) << c.what;
    }
    qnaudio::SetSinkMaker(nullptr);
}
