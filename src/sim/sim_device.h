// A whole capture device in software: register file, information block, streaming, frames in
// packed 4:2:2 or as JPEG, a fault plan, and a log of every request with its time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/log.h"
#include "sim/camera_controls.h"
#include "sim/fault_plan.h"
#include "sim/frame_encoder.h"
#include "sim/scene.h"
#include "sim/sim_head.h"

namespace vistaro::sim {

struct SimOptions {
    std::uint16_t maxWidth = 720;  // sensor maximum, answered by registers 33 and 34
    std::uint16_t maxHeight = 480;
    FaultPlan faults;
    std::shared_ptr<const Scene> scene;  // null: the synthetic subject
    // The real camera's controls behind a live scene, for the head to drive; null: none.
    std::shared_ptr<CameraControls> controls;
    std::string logPath;     // non-empty: the request log also goes to this file
    bool keepLog = true;     // keep the request log in memory (tests read it)
    std::uint32_t seed = 1;  // for faults that act at random
};

// One logged request: "TIME OP REGISTER VALUE LENGTH".
struct SimRequest {
    std::int64_t timeMs = 0;  // since the device was opened
    std::string op;           // info, rd, wr, blk, frame; "!" appended when it failed
    std::uint32_t reg = 0;
    std::uint32_t value = 0;
    std::uint32_t length = 0;

    std::string ToString() const;
    bool operator==(const SimRequest&) const = default;
};

// What the `corrupt` fault does to a compressed frame: a few bytes anywhere past the
// start-of-image marker replaced at random, drawn from `random` (a xorshift state, never 0),
// which moves on.
void DamageFrame(std::vector<std::uint8_t>& frame, std::uint64_t& random);

class SimDevice final : public DeviceIo {
public:
    static constexpr const char* kDevicePath = "sim:capture0";
    // A live scene without a new frame for longer than this has stalled: the device sends
    // empty frames, as a stalled stream does, until a new one comes. Longer than the gaps of
    // a camera that lowers its frame rate in dim light (7.5 frames a second).
    static constexpr Millis kLiveStall{500};

    explicit SimDevice(Clock& clock, SimOptions options = {});
    // Why the request log file could not be opened; empty when it was, or none was asked for.
    const std::string& log_error() const { return logError_; }
    ~SimDevice() override;

    bool Find(std::string& path) override;
    DeviceHandle Open(const std::string& path) override;
    bool Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override;
    bool Read(DeviceHandle device, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override;
    void Close(DeviceHandle device) override;

    // Inspection for tests and tools.
    const std::vector<SimRequest>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    std::uint16_t Register(std::uint16_t reg) const { return registers_[reg]; }
    // Sets a register as the device itself would (a status word, a head reply), unlogged.
    void PokeRegister(std::uint16_t reg, std::uint16_t value) { registers_[reg] = value; }
    // The last block written to `reg` (empty when none was).
    std::vector<std::uint8_t> Block(std::uint16_t reg) const;
    std::uint64_t FramesDelivered() const { return framesDelivered_; }
    bool IsOpen() const { return open_; }
    const SimOptions& Options() const { return options_; }
    // The camera head behind registers 7, 26 and 4 (powered by register 23).
    SimHead& Head() { return head_; }
    // When the device was last opened; the log's times count from here.
    Millis OpenedAt() const { return openedAt_; }
    // Called with every request as it is logged (also when the log is not kept), so that a
    // watcher can see the traffic in step with everything else that happens meanwhile.
    void SetRequestObserver(std::function<void(const SimRequest&)> observer) {
        observer_ = std::move(observer);
    }
    // Called, on the thread that reads frames, when a live scene's source starts, stalls,
    // comes back or stops, with a line for the log (warnings for all but the start).
    void SetLiveObserver(std::function<void(LogLevel, const std::string&)> observer) {
        liveObserver_ = std::move(observer);
    }

    // The frame the device would send now, before faults: packed 4:2:2 or JPEG by register 10,
    // as the head sees and processes the scene (an armed flash shows, and stays armed). Valid
    // until the next call or read.
    const std::vector<std::uint8_t>& ComposeFrame();

private:
    // True from the pull (after the plan's unplug=N frames) until the cable is put back
    // (replug=MS later), for ever without replug.
    bool Unplugged() const;
    // The cable is pulled: the open handle is dead for good, the head loses its power and the
    // device its registers and uploads.
    void Pull();
    void Record(const char* op, bool ok, std::uint32_t reg, std::uint32_t value,
                std::uint32_t length);
    bool HandleRequest(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                       std::uint32_t& returned);
    void FillDeviceInfo(std::span<std::uint8_t> out) const;
    // Whether the scene has a picture to send now: always for a still scene; for a live one, a
    // frame new within kLiveStall from a source that has not stopped. Reports the changes.
    bool LivePictureReady();

    Clock& clock_;
    SimOptions options_;
    std::shared_ptr<const Scene> scene_;
    AppendFile logFile_;
    std::string logError_;
    std::function<void(const SimRequest&)> observer_;
    std::function<void(LogLevel, const std::string&)> liveObserver_;
    // What the device has seen of a live scene's source.
    enum class LiveState : std::uint8_t { Waiting, Showing, Stalled, Ended };
    LiveState liveState_ = LiveState::Waiting;
    std::optional<Millis> liveFirstLook_;
    Millis liveNewFrameAt_{0};
    Millis liveStalledSince_{0};  // the last new frame (or first look) before the stall
    std::uint64_t liveFrames_ = 0;
    std::vector<SimRequest> log_;
    Millis openedAt_{0};
    bool open_ = false;
    bool handleDead_ = false;  // the open handle outlived a pull: it stays dead until closed
    std::optional<Millis> pulledAt_;
    std::array<std::uint16_t, 65536> registers_{};
    std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
    std::uint64_t reads_ = 0;
    std::uint64_t compressedFrames_ = 0;
    std::uint64_t framesDelivered_ = 0;
    std::uint64_t random_;
    // The rendered scene is kept until the frame size or the view changes.
    std::vector<std::uint8_t> picture_;
    std::uint32_t pictureWidth_ = 0, pictureHeight_ = 0;
    std::uint64_t pictureFrames_ = 0;
    SceneView pictureView_;
    // The finished frame (head processing and encoding done) and everything that shaped it.
    // A live view reads 40 frames a second of a scene that mostly stands still; rendering,
    // processing and encoding each of them cost the station's PC far more than the station
    // itself. Faults apply to the delivered copy, never to this one.
    struct FrameKey {
        std::uint32_t width = 0, height = 0;
        std::uint16_t transfer = 0;
        std::uint64_t sceneFrames = 0;  // a live scene's newest frame
        SceneView view;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey frameKey_;
    // The quantization and tone blocks the kept frame was encoded with (empty: none uploaded,
    // or an uncompressed frame).
    std::vector<std::uint8_t> keptQuantBlock_, keptToneBlock_;
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> processed_;  // a compressed frame before its encoding
    FrameEncoder encoder_;
    SimHead head_;
};

}  // namespace vistaro::sim
