// The preview's picture worker keeps the latest picture of an engine; a picture never passes for that of
// another engine, even one made where a freed engine was.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "movie/PreviewPictureWorker.h"
#include "platform/timeline/PreviewEngine.h"
#include "platform/timeline/Timeline.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

// A timeline showing one flat still picture for a second.
qntimeline::Timeline StillTimeline(uint8_t red, uint8_t green, uint8_t blue)
{
    auto picture = std::make_shared<qntimeline::StillPicture>();
    picture->width = kWidth;
    picture->height = kHeight;
    for (int i = 0; i < kWidth * kHeight; ++i)
        picture->rgb.insert(picture->rgb.end(), {red, green, blue});
    auto source = std::make_shared<qntimeline::TimelineSource>();
    source->mediaName = "still";
    source->timelineStop = 1;
    source->mediaStop = 1;
    source->still = picture;
    qntimeline::Timeline timeline;
    timeline.AddGroup(qntimeline::MediaKind::Video).InsertTrack().sources.push_back(source);
    return timeline;
}

// Room for one engine at a time, so that the next engine is made at the freed one's address.
class EngineSlot
{
public:
    std::shared_ptr<qntimeline::PreviewEngine> Make(qntimeline::Timeline timeline)
    {
        destroyed = false;
        auto* engine = new (storage) qntimeline::PreviewEngine(std::move(timeline));
        return std::shared_ptr<qntimeline::PreviewEngine>(engine, [this](qntimeline::PreviewEngine* made) {
            made->~PreviewEngine();
            destroyed = true;
        });
    }
    std::atomic<bool> destroyed {false};

private:
    alignas(qntimeline::PreviewEngine) unsigned char storage[sizeof(qntimeline::PreviewEngine)];
};

}  // namespace

TEST(PreviewPictureWorkerTest, AnEngineMadeWhereAFreedOneWasGetsNoStalePicture)
{
    EngineSlot slot;
    PreviewPictureWorker worker(nullptr);
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    auto red = slot.Make(StillTimeline(200, 0, 0));
    const qntimeline::PreviewEngine* address = red.get();
    worker.Request(red, 0, kWidth, kHeight);
    ASSERT_TRUE(WaitUntil([&] { return worker.Latest(red.get(), width, height, rgb); }, "the red engine's picture"));
    ASSERT_EQ(rgb.size(), size_t(kWidth * kHeight * 3));
    EXPECT_EQ(rgb[0], 200);

    red.reset();
    ASSERT_TRUE(WaitUntil([&] { return slot.destroyed.load(); }, "the red engine freed by the worker"));
    auto blue = slot.Make(StillTimeline(0, 0, 200));
    ASSERT_EQ(blue.get(), address);
    EXPECT_FALSE(worker.Latest(blue.get(), width, height, rgb)) << "the freed engine's picture passed for the new one's";

    worker.Request(blue, 0, kWidth, kHeight);
    ASSERT_TRUE(WaitUntil([&] { return worker.Latest(blue.get(), width, height, rgb); }, "the blue engine's picture"));
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[2], 200);
}
