/*
 * Plays interleaved float samples through a GStreamer pipeline. Write wraps the samples in timed
 * buffers and pushes them into the source, from where they pass through conversion and resampling
 * to the sink. The constructor leaves the pipeline paused, so Play is needed to hear anything, and
 * EndOfSound closes the input for good. Setup problems throw AudioError, while later ones set a
 * flag that is never cleared and that Failed reports.
 */
#include "platform/audio/AudioOutput.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <mutex>
#include <string>

namespace qnaudio {

namespace {

std::mutex makerLock;
SinkMaker sinkMaker;

// Initialisation is tried once per process. The lambda stores the error instead of throwing,
// because an exception would make call_once run it again; every later call then throws the same
// text.
void StartGStreamer()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = error ? error->message : "GStreamer cannot start";
            g_clear_error(&error);
        }
    });
    if (!failure.empty())
        throw AudioError(failure);
}

GstElement* MakeSink()
{
    SinkMaker maker;
    {
        std::lock_guard<std::mutex> guard(makerLock);
        // The maker is copied under the lock but called outside it, so it may itself call
        // SetSinkMaker without a deadlock.
        maker = sinkMaker;
    }
    return maker ? maker() : gst_element_factory_make("autoaudiosink", nullptr);
}

}  // namespace

// Affects only outputs constructed afterwards; an empty maker brings back the automatic sink.
void SetSinkMaker(SinkMaker maker)
{
    std::lock_guard<std::mutex> guard(makerLock);
    sinkMaker = std::move(maker);
}

AudioOutput::AudioOutput(int sampleRate, int channels) : sampleRate(sampleRate), channels(channels)
{
    if (sampleRate <= 0 || channels < 1 || channels > 2)
        throw AudioError("unsupported sound format");
    StartGStreamer();
    pipeline = gst_pipeline_new(nullptr);
    source = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeSink();
    if (!pipeline || !source || !convert || !resample || !sink) {
        // The destructor does not run when the constructor throws, so each failure path frees what
        // it made. These elements are not in the pipeline yet and have to be released singly.
        for (GstElement* element : {source, convert, resample, sink})
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        if (pipeline)
            gst_object_unref(pipeline);
        pipeline = nullptr;
        throw AudioError("the sound elements are missing");
    }
    // The pipeline owns the elements from here on, so releasing it releases them too.
    gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, sink, nullptr);
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
        "interleaved", "rate", G_TYPE_INT, sampleRate, "channels", G_TYPE_INT, channels, nullptr);
    // The caller keeps the amount written ahead small; the source need not hold any back.
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", static_cast<guint64>(0), nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link_many(source, convert, resample, sink, nullptr)) {
        gst_object_unref(pipeline);
        pipeline = nullptr;
        throw AudioError("the sound elements do not link");
    }
    // Pausing normally finishes later, once samples arrive, so only an outright failure counts.
    // The pipeline must be back in the NULL state before its last reference goes.
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        pipeline = nullptr;
        throw AudioError("the sound device cannot be opened");
    }
}

AudioOutput::~AudioOutput()
{
    if (!pipeline)
        return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Copies the samples, so the caller may reuse its array at once. Calls after EndOfSound or a
// failure are ignored.
void AudioOutput::Write(const float* interleaved, int frames)
{
    if (frames <= 0 || ended || failed)
        return;
    const gsize bytes = static_cast<gsize>(frames) * channels * sizeof(float);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, interleaved, bytes);
    // Both times come from the running frame total, so rounding never adds up. At 44100 Hz the
    // first frame ends at 22675 ns and the second at 45351 ns, giving durations of 22675 and
    // 22676.
    const GstClockTime start = gst_util_uint64_scale(static_cast<guint64>(written), GST_SECOND, sampleRate);
    const GstClockTime stop = gst_util_uint64_scale(static_cast<guint64>(written + frames), GST_SECOND, sampleRate);
    GST_BUFFER_PTS(buffer) = start;
    GST_BUFFER_DURATION(buffer) = stop - start;
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(written);
    GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(written + frames);
    written += frames;
    // The push takes over the buffer even when it fails, so it is not released here.
    if (gst_app_src_push_buffer(GST_APP_SRC(source), buffer) != GST_FLOW_OK)
        failed = true;
}

void AudioOutput::EndOfSound()
{
    if (ended)
        return;
    ended = true;
    gst_app_src_end_of_stream(GST_APP_SRC(source));
}

void AudioOutput::Play()
{
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        failed = true;
}

void AudioOutput::Pause()
{
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        failed = true;
}

// Errors during playback arrive on the pipeline's bus, so they are noticed only when this is
// called. Messages of other kinds met on the way are discarded.
bool AudioOutput::Failed()
{
    if (failed)
        return true;
    GstBus* bus = gst_element_get_bus(pipeline);
    if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        failed = true;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return failed;
}

}  // namespace qnaudio
