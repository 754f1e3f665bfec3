// The live scene on a GStreamer pipeline: an appsink at its end hands each frame, on
// GStreamer's streaming thread, to the LiveScene that the simulated device reads.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "sim/live/live_source.h"
#include "sim/live_scene.h"

namespace vistaro::sim {
namespace {

// What every pipeline ends in: planar 4:2:0 in the full range of BT.601, the form of the
// simulator's pictures, so that the copy into the scene converts nothing; scaled down only
// past the size where a frame of the station still gains detail from it. The appsink keeps
// only the newest frame and, synchronised to the clock, paces a source that is not live
// itself (a test pattern, a file) at its frame rate.
constexpr const char* kPipelineEnd =
    " ! videoconvert ! videoscale"
    " ! video/x-raw,format=I420,colorimetry=(string)1:4:0:0,pixel-aspect-ratio=1/1,"
    "width=[2,1920],height=[2,1080]"
    " ! appsink name=vistaro_sink max-buffers=1 drop=true";

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;
using PadPtr = std::unique_ptr<GstPad, GstObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// GStreamer is made ready once per process; the reason when it could not be.
const std::string& InitGstreamer() {
    static const std::string problem = [] {
        GError* raw = nullptr;
        if (gst_init_check(nullptr, nullptr, &raw)) return std::string();
        const ErrorPtr error(raw);
        return "GStreamer could not be started: " +
               std::string(error ? error->message : "no reason given");
    }();
    return problem;
}

void CopyPlane(const GstVideoFrame& video, int plane, std::uint32_t width, std::uint32_t height,
               std::uint8_t* out) {
    const auto* in = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, plane));
    const auto stride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane));
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(out + std::size_t{row} * width, in + row * stride, width);
}

class GstScene final : public Scene {
public:
    explicit GstScene(const std::string& pipeline) {
        if (const std::string& problem = InitGstreamer(); !problem.empty()) {
            frames_.End(problem);
            return;
        }
        GError* raw = nullptr;
        ElementPtr made(gst_parse_launch((pipeline + kPipelineEnd).c_str(), &raw));
        const ErrorPtr error(raw);
        if (error || !made) {
            frames_.End("the pipeline could not be made: " +
                        std::string(error ? error->message : "no reason given"));
            return;
        }
        pipeline_ = std::move(made);
        ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "vistaro_sink"));
        GstAppSinkCallbacks callbacks{};
        callbacks.eos = [](GstAppSink*, gpointer scene) {
            static_cast<LiveScene*>(scene)->End("the stream came to its end");
        };
        callbacks.new_sample = [](GstAppSink* appsink, gpointer scene) {
            return Deliver(appsink, *static_cast<LiveScene*>(scene));
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, &frames_, nullptr);

        // Errors are taken as they are posted, on the thread that posts them: the station runs
        // no GLib main loop to dispatch them.
        bus_.reset(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(
            bus_.get(),
            [](GstBus*, GstMessage* message, gpointer scene) {
                if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                    GError* rawError = nullptr;
                    gst_message_parse_error(message, &rawError, nullptr);
                    const ErrorPtr posted(rawError);
                    static_cast<LiveScene*>(scene)->End(
                        std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " +
                        (posted ? posted->message : "an error"));
                }
                return GST_BUS_DROP;
            },
            &frames_, nullptr);
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            frames_.End("the pipeline could not be started");
    }

    ~GstScene() override {
        if (!pipeline_) return;
        // Waits for the streaming threads to finish: no callback reaches frames_ after this.
        // The change to NULL cannot fail in a way that would leave a thread running.
        static_cast<void>(gst_element_set_state(pipeline_.get(), GST_STATE_NULL));
        gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
    }

    GstScene(const GstScene&) = delete;
    GstScene& operator=(const GstScene&) = delete;

    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override {
        frames_.Render(width, height, view, out);
    }
    SceneSignal Signal() const override { return frames_.Signal(); }

private:
    static GstFlowReturn Deliver(GstAppSink* appsink, LiveScene& scene) {
        const SamplePtr sample(gst_app_sink_pull_sample(appsink));
        if (!sample) return GST_FLOW_OK;
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstCaps* caps = gst_sample_get_caps(sample.get());
        if (buffer == nullptr || caps == nullptr || !gst_video_info_from_caps(&info, caps) ||
            GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
            return GST_FLOW_OK;
        GstVideoFrame video;
        if (!gst_video_frame_map(&video, &info, buffer, GST_MAP_READ)) return GST_FLOW_OK;
        const auto width = static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info));
        const auto height = static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
        std::shared_ptr<LiveFrame> frame = scene.Blank(width, height);
        CopyPlane(video, 0, width, height, frame->y.data());
        CopyPlane(video, 1, frame->ChromaWidth(), frame->ChromaHeight(), frame->cb.data());
        CopyPlane(video, 2, frame->ChromaWidth(), frame->ChromaHeight(), frame->cr.data());
        gst_video_frame_unmap(&video);
        scene.Publish(std::move(frame));
        return GST_FLOW_OK;
    }

    LiveScene frames_;  // first in, last out: the pipeline's callbacks write into it
    ElementPtr pipeline_;
    BusPtr bus_;
};

// The video device's frame sizes, from its source pad once it is open; the reason in `error`
// when it cannot be opened.
std::vector<CaptureMode> DeviceModes(const std::string& device, std::string& error) {
    std::vector<CaptureMode> modes;
    ElementPtr probe(gst_pipeline_new("vistaro_probe"));
    GstElement* source = gst_element_factory_make("v4l2src", nullptr);
    if (source == nullptr) {
        error = "GStreamer has no v4l2src (gstreamer1.0-plugins-good)";
        return modes;
    }
    g_object_set(source, "device", device.c_str(), nullptr);
    gst_bin_add(GST_BIN(probe.get()), source);  // the bin owns it from here
    if (gst_element_set_state(probe.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        error = device + " could not be opened";
        const BusPtr bus(gst_element_get_bus(probe.get()));
        if (GstMessage* message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)) {
            GError* raw = nullptr;
            gst_message_parse_error(message, &raw, nullptr);
            const ErrorPtr posted(raw);
            if (posted) error += ": " + std::string(posted->message);
            gst_message_unref(message);
        }
    } else {
        const PadPtr pad(gst_element_get_static_pad(source, "src"));
        GstCaps* caps = pad ? gst_pad_query_caps(pad.get(), nullptr) : nullptr;
        for (guint i = 0; caps != nullptr && i < gst_caps_get_size(caps); ++i) {
            const GstStructure* mode = gst_caps_get_structure(caps, i);
            int width = 0, height = 0;
            // Sizes given as ranges are left to the caps negotiation.
            if (gst_structure_get_int(mode, "width", &width) &&
                gst_structure_get_int(mode, "height", &height) && width > 0 && height > 0)
                modes.push_back(
                    {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
        }
        if (caps != nullptr) gst_caps_unref(caps);
    }
    // Closes the device again for the pipeline that will stream from it.
    static_cast<void>(gst_element_set_state(probe.get(), GST_STATE_NULL));
    return modes;
}

// A value in gst-launch's syntax: quoted, with its quotes and backslashes escaped.
std::string Quoted(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The station's frame, which the camera's mode must cover.
constexpr std::uint32_t kFrameWidth = 720;
constexpr std::uint32_t kFrameHeight = 480;
constexpr std::string_view kFirstVideoDevice = "/dev/video0";

}  // namespace

std::optional<CaptureMode> ChooseCaptureMode(std::span<const CaptureMode> modes,
                                             std::uint32_t width, std::uint32_t height) {
    const auto area = [](const CaptureMode& m) { return std::uint64_t{m.width} * m.height; };
    const auto smaller = [&](const CaptureMode& a, const CaptureMode& b) {
        return area(a) != area(b) ? area(a) < area(b) : a.width < b.width;
    };
    std::optional<CaptureMode> covering, largest;
    for (const CaptureMode& mode : modes) {
        if (mode.width >= width && mode.height >= height && (!covering || smaller(mode, *covering)))
            covering = mode;
        if (!largest || smaller(*largest, mode)) largest = mode;
    }
    return covering ? covering : largest;
}

std::unique_ptr<Scene> OpenPipelineScene(const std::string& pipeline) {
    return std::make_unique<GstScene>(pipeline);
}

LiveSource OpenLiveSource(std::string_view spec) {
    LiveSource source;
    constexpr std::string_view kGst = "gst:";
    constexpr std::string_view kWebcam = "webcam";
    if (spec.substr(0, kGst.size()) == kGst) {
        source.pipeline = std::string(spec.substr(kGst.size()));
        source.scene = OpenPipelineScene(source.pipeline);
        return source;
    }
    if (spec.substr(0, kWebcam.size()) != kWebcam ||
        (spec.size() > kWebcam.size() && spec[kWebcam.size()] != ':')) {
        auto stopped = std::make_shared<LiveScene>();
        // Appended, not concatenated: GCC 12 warns (-Wrestrict) about "literal" + string&&.
        std::string why = "'";
        why.append(spec).append("' is no live picture source");
        stopped->End(std::move(why));
        source.scene = std::move(stopped);
        return source;
    }
    std::string device(spec.size() > kWebcam.size() ? spec.substr(kWebcam.size() + 1)
                                                    : kFirstVideoDevice);
    std::string error;
    if (const std::string& problem = InitGstreamer(); !problem.empty()) {
        auto stopped = std::make_shared<LiveScene>();
        stopped->End(problem);
        source.scene = std::move(stopped);
        return source;
    }
    const std::vector<CaptureMode> modes = DeviceModes(device, error);
    if (!error.empty()) {
        auto stopped = std::make_shared<LiveScene>();
        stopped->End(error);
        source.scene = std::move(stopped);
        source.pipeline = "v4l2src device=" + Quoted(device);
        return source;
    }
    source.pipeline = "v4l2src device=" + Quoted(device);
    if (const auto mode = ChooseCaptureMode(modes, kFrameWidth, kFrameHeight)) {
        const std::string size =
            ",width=" + std::to_string(mode->width) + ",height=" + std::to_string(mode->height);
        // Raw or compressed, whichever the camera gives at that size; decodebin takes either.
        source.pipeline +=
            " ! capsfilter caps=" + Quoted("video/x-raw" + size + ";image/jpeg" + size);
    }
    source.pipeline += " ! decodebin";
    source.scene = OpenPipelineScene(source.pipeline);
    // The controls are a help, not a need: without them the head's stand-ins act.
    source.controls = OpenV4l2Controls(device, error);
    return source;
}

}  // namespace vistaro::sim
