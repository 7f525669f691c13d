/*
 * Records what sound outputs play by handing the audio code a fakesink for each one. The
 * constructor installs the sink maker, and each sink then reports its buffers through the handoff
 * signal and its end through a pad probe. Both callbacks run on GStreamer's streaming threads
 * while the test reads from its own, so one mutex guards the record. The sinks' contexts share
 * ownership of that record, so a sink that outlives the tap still has somewhere to write.
 */
#include "tests/support/SoundSinkTap.h"

#include <algorithm>
#include <gst/gst.h>
#include <mutex>

#include "platform/audio/AudioOutput.h"
#include "tests/support/WaitUntil.h"

// The lock guards the other three fields. The ended list holds output numbers in the order their
// ends arrived.
struct SoundSinkTap::Shared {
    mutable std::mutex lock;
    std::vector<Block> blocks;
    int outputs = 0;
    std::vector<int> ended;
};

namespace {

// Each sink gets two of these, one for the signal and one for the probe, and each is deleted by
// its own destroy callback.
struct SinkContext {
    std::shared_ptr<SoundSinkTap::Shared> shared;
    int output = 0;
};

void OnHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data)
{
    const auto* context = static_cast<const SinkContext*>(data);
    SoundSinkTap::Block block;
    block.output = context->output;
    block.played = std::chrono::steady_clock::now();
    // An unset offset has all bits set and so becomes -1.
    block.firstFrame = static_cast<int64_t>(GST_BUFFER_OFFSET(buffer));
    // Time stamps are in nanoseconds: 1500000000 becomes 1.5. A buffer without one gets -1.
    block.seconds = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<double>(GST_BUFFER_PTS(buffer)) / GST_SECOND : -1;
    block.channels = 1;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &block.channels);
        gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The bytes are taken as 32-bit floats without asking the caps, so the pipeline must
        // deliver that format. 4096 bytes of stereo make 1024 samples, or 512 frames.
        const auto* samples = reinterpret_cast<const float*>(map.data);
        block.samples.assign(samples, samples + map.size / sizeof(float));
        gst_buffer_unmap(buffer, &map);
    }
    block.frames = static_cast<int64_t>(block.samples.size()) / std::max(1, block.channels);
    // Locked only now, so that copying the samples does not hold up readers or other sinks.
    std::lock_guard<std::mutex> guard(context->shared->lock);
    context->shared->blocks.push_back(std::move(block));
}

void DeleteContext(gpointer data, GClosure*) { delete static_cast<SinkContext*>(data); }

// Counts the ends of sound as they reach the sink (after what came before them has played).
GstPadProbeReturn OnEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        const auto* context = static_cast<const SinkContext*>(data);
        std::lock_guard<std::mutex> guard(context->shared->lock);
        context->shared->ended.push_back(context->output);
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace

SoundSinkTap::SoundSinkTap() : shared(std::make_shared<Shared>())
{
    // The maker holds the record weakly: once the tap and its sinks are gone, it yields no sink
    // instead of reviving the record.
    std::weak_ptr<Shared> weak = shared;
    qnaudio::SetSinkMaker([weak]() -> GstElement* {
        std::shared_ptr<Shared> alive = weak.lock();
        if (!alive)
            return nullptr;
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        if (!sink)
            return nullptr;
        // With sync on, the sink waits for each buffer's time on the clock; handoff signals are
        // off by default.
        g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        auto* context = new SinkContext {alive, 0};
        {
            std::lock_guard<std::mutex> guard(alive->lock);
            // Counted under the lock, so sinks made at the same moment get different numbers.
            context->output = ++alive->outputs;
        }
        g_signal_connect_data(sink, "handoff", G_CALLBACK(OnHandoff), context, DeleteContext, GConnectFlags(0));
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        // Blocks and the end travel on one streaming thread: when the end reaches the pad, every block
        // before it has been played.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnEvent, new SinkContext {alive, context->output},
            [](gpointer data) { delete static_cast<SinkContext*>(data); });
        gst_object_unref(pad);
        return sink;
    });
}

// Sinks already made keep recording through their own contexts.
SoundSinkTap::~SoundSinkTap() { qnaudio::SetSinkMaker(nullptr); }

// Returns a copy, which the caller can walk through while sinks go on adding blocks.
std::vector<SoundSinkTap::Block> SoundSinkTap::Blocks() const
{
    std::lock_guard<std::mutex> guard(shared->lock);
    return shared->blocks;
}

// Sums the frames of all outputs together, not of one.
int64_t SoundSinkTap::FramesPlayed() const
{
    std::lock_guard<std::mutex> guard(shared->lock);
    int64_t frames = 0;
    for (const Block& block : shared->blocks)
        frames += block.frames;
    return frames;
}

int SoundSinkTap::OutputsMade() const
{
    std::lock_guard<std::mutex> guard(shared->lock);
    return shared->outputs;
}

bool SoundSinkTap::Ended(int output) const
{
    std::lock_guard<std::mutex> guard(shared->lock);
    return std::find(shared->ended.begin(), shared->ended.end(), output) != shared->ended.end();
}

// Compares two counts taken quietMs apart: readings of 4800, 5760 and 5760 return 5760 after two
// waits. quietMs must be longer than the usual gap between blocks, or that gap passes for
// stillness. The limit is checked only after a count that changed, so the call can overrun it by
// about one quiet span.
int64_t SoundSinkTap::FramesPlayedOnceStill(int quietMs, int limitMs) const
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int64_t frames = FramesPlayed();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
        const int64_t now = FramesPlayed();
        if (now == frames)
            return now;
        if (std::chrono::steady_clock::now() > limit) {
            testwait::Reported(false, "the sound sink to be still for " + std::to_string(quietMs) + " ms",
                               std::chrono::milliseconds(limitMs));
            return now;
        }
        frames = now;
    }
}
