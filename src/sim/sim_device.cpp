/*
 * Stands in for a USB capture device: control requests read and write 16-bit registers and store
 * uploaded blocks, and reads answer with a frame built from that state. A read checks the handle
 * and stream registers, then asks whether a live scene has something new enough to show, then
 * composes, and finally applies the faults set in the options. Composing keeps both the rendered
 * picture and the finished frame, and redoes only what a changed register, block, view or scene
 * frame makes stale. Requests and reads are logged with their outcome, refused ones included.
 * Timing comes from the injected clock and damage from a seeded generator.
 */
#include "sim/sim_device.h"

#include <algorithm>
#include <cstring>

#include "camera/cam_types.h"
#include "platform/files.h"
#include "sim/frame_encoder.h"

namespace vistaro::sim {
namespace {

// Each successful open answers this same value, so the number cannot tell an old handle from a new
// one; open_ and handleDead_ do that.
constexpr DeviceHandle kSimHandle = 1;

// Low byte first: bytes 0x34 0x12 give 0x1234. Nothing is checked here, so the caller must make
// sure that offset + 1 lies inside the span.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes one 16-bit unit per character and stops at kInfoTextUnits - 1 characters. The terminating
// zero is not written here: it is what the caller's zero fill left behind.
void PutText(std::span<std::uint8_t> bytes, std::size_t offset, std::string_view ascii) {
    for (std::size_t i = 0; i < ascii.size() && i + 1 < kInfoTextUnits; ++i)
        PutWord(bytes, offset + 2 * i, static_cast<std::uint8_t>(ascii[i]));
}

}  // namespace

// One log line, fields separated by spaces: a write of 7 to register 5 after 120 ms reads "120 wr
// 5 7 0", and "120 wr! 5 7 0" if it was refused.
std::string SimRequest::ToString() const {
    return std::to_string(timeMs) + ' ' + op + ' ' + std::to_string(reg) + ' ' +
           std::to_string(value) + ' ' + std::to_string(length);
}

// Members are initialised in the order the class declares them, so options_ must be declared
// before scene_ and random_, and scene_ before head_, which dereferences it. The + 1 gives seed 0
// the state 1: the xorshift in DamageFrame would never leave a state of zero.
SimDevice::SimDevice(Clock& clock, SimOptions options)
    : clock_(clock),
      options_(std::move(options)),
      scene_(options_.scene ? options_.scene : std::shared_ptr<const Scene>(Scene::Synthetic())),
      random_(options_.seed * 0x9E3779B97F4A7C15ull + 1),
      head_(clock_, options_.faults, *scene_, registers_, options_.controls.get()) {
    // A file that cannot be opened is the caller's to report (log_error): the device runs on.
    if (!options_.logPath.empty())
        static_cast<void>(
            logFile_.Open(PathFromUtf8(options_.logPath), AppendFile::Start::Empty, logError_));
    registers_[reg::kMaxWidth] = options_.maxWidth;
    registers_[reg::kMaxHeight] = options_.maxHeight;
}

SimDevice::~SimDevice() = default;

// With a replug time of 500 the device is gone for 499 ms after the pull and back at 500; with 0
// it stays away. pulledAt_ keeps its value after the return, which is also how Read knows not to
// pull a second time.
bool SimDevice::Unplugged() const {
    if (!pulledAt_) return false;
    const std::uint32_t replug = options_.faults.Every(Fault::Replug);
    return replug == 0 || clock_.Now() - *pulledAt_ < Millis(replug);
}

// Simulates the cable coming out. A handle open at this moment stays dead even once the device is
// back, until the caller closes it and opens again.
void SimDevice::Pull() {
    pulledAt_ = clock_.Now();
    handleDead_ = open_;
    // Put back, it starts as a device that has just been plugged in.
    registers_.fill(0);
    // The same two registers that the constructor sets; a register with a non-zero starting value
    // has to be set in both places.
    registers_[reg::kMaxWidth] = options_.maxWidth;
    registers_[reg::kMaxHeight] = options_.maxHeight;
    blocks_.clear();
    frame_.clear();
    // Clearing the registers does not go through HandleRequest, so the head is told of its lost
    // power here.
    head_.Written(SimHead::kPowerRegister, 0);
}

// Times count from the last successful Open. The request is moved into log_ at the end, so the
// file and the observer must have used it before that.
void SimDevice::Record(const char* op, bool ok, std::uint32_t reg, std::uint32_t value,
                       std::uint32_t length) {
    SimRequest request{(clock_.Now() - openedAt_).count(), op, reg, value, length};
    if (!ok) request.op += '!';
    // A record that cannot be written (a full disk) must not change what the device does.
    if (logFile_.is_open()) static_cast<void>(logFile_.Append(request.ToString() + '\n'));
    if (observer_) observer_(request);
    if (options_.keepLog) log_.push_back(std::move(request));
}

bool SimDevice::Find(std::string& path) {
    if (options_.faults.Has(Fault::NoDevice) || Unplugged()) return false;
    path = kDevicePath;
    return true;
}

// One handle at a time. Pull leaves open_ set, so after a replug this keeps failing until the dead
// handle is closed. Opening does not reset registers or blocks: settings outlast a close.
DeviceHandle SimDevice::Open(const std::string& path) {
    if (path != kDevicePath || open_ || options_.faults.Has(Fault::OpenFail) || Unplugged())
        return kInvalidDevice;
    open_ = true;
    handleDead_ = false;
    openedAt_ = clock_.Now();
    return kSimHandle;
}

void SimDevice::Close(DeviceHandle device) {
    if (device == kSimHandle) open_ = handleDead_ = false;
}

// Refusals are recorded too, with returned left at 0. The header length is checked before
// usability, because the refused request is decoded for the log as well.
bool SimDevice::Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out, std::uint32_t& returned) {
    returned = 0;
    const bool usable = device == kSimHandle && open_ && !handleDead_ && !Unplugged();
    if (code == kControlDeviceInfo) {
        const bool ok = usable && out.size() >= kDeviceInfoBytes;
        if (ok) {
            FillDeviceInfo(out.first(kDeviceInfoBytes));
            returned = kDeviceInfoBytes;
        }
        Record("info", ok, 0, 0, static_cast<std::uint32_t>(out.size()));
        return ok;
    }
    if (code != kControlRequest || in.size() < kRequestHeaderBytes) {
        Record("ctl", false, 0, code, static_cast<std::uint32_t>(in.size()));
        return false;
    }
    if (!usable) {
        // The log name follows from the request code and the payload alone; the direction word is
        // not looked at here.
        const std::uint16_t request = Word(in, 2), value = Word(in, 4), reg = Word(in, 6);
        if (request == kRequestRead)
            Record("rd", false, reg, 0, static_cast<std::uint32_t>(out.size()));
        else if (in.size() > kRequestHeaderBytes)
            Record("blk", false, reg, 0, static_cast<std::uint32_t>(in.size() - 8));
        else
            Record("wr", false, reg, value, 0);
        return false;
    }
    return HandleRequest(in, out, returned);
}

// Called with a usable handle and a complete header. Direction must match the request, 0 for a
// read and 1 for a write; other combinations are recorded as a failed "ctl".
bool SimDevice::HandleRequest(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                              std::uint32_t& returned) {
    const std::uint16_t direction = Word(in, 0), request = Word(in, 2), value = Word(in, 4),
                        reg = Word(in, 6);
    if (request == kRequestRead && direction == 0) {
        const std::uint16_t answer = registers_[reg];
        // A one-byte buffer gets the low byte and an empty one gets nothing; both still succeed,
        // and returned tells the caller which it was.
        const std::size_t n = std::min<std::size_t>(out.size(), 2);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(answer >> (8 * i));
        returned = static_cast<std::uint32_t>(n);
        Record("rd", true, reg, answer, static_cast<std::uint32_t>(out.size()));
        return true;
    }
    if (request == kRequestWrite && direction == 1) {
        if (in.size() > kRequestHeaderBytes) {
            const auto data = in.subspan(kRequestHeaderBytes);
            // An upload replaces the earlier block whole, and touches neither the register of that
            // number nor the head.
            blocks_[reg].assign(data.begin(), data.end());
            Record("blk", true, reg, 0, static_cast<std::uint32_t>(data.size()));
            return true;
        }
        // Stored before the head is notified, as the head was given registers_ when it was built.
        registers_[reg] = value;
        Record("wr", true, reg, value, 0);
        head_.Written(reg, value);
        return true;
    }
    Record("ctl", false, reg, value, static_cast<std::uint32_t>(in.size()));
    return false;
}

void SimDevice::FillDeviceInfo(std::span<std::uint8_t> out) const {
    // The zero fill also ends the texts, since PutText writes no terminator.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    PutWord(out, 0, 1);       // version of the block
    PutWord(out, 2, 0x0100);  // firmware 1.0
    PutText(out, kInfoText1Offset, "Vistaro simulated capture device");
    PutWord(out, kInfoWord2Offset, 1);
    PutText(out, kInfoText2Offset, "Simulated USB 2.0 video bridge");
    PutText(out, kInfoText3Offset, "vistaro-sim 1.0");
}

// Answers a copy. Empty means nothing was uploaded there since the start or the last pull, as a
// write without payload goes to the register instead.
std::vector<std::uint8_t> SimDevice::Block(std::uint16_t reg) const {
    const auto it = blocks_.find(reg);
    return it == blocks_.end() ? std::vector<std::uint8_t>{} : it->second;
}

// The reference points at frame_, which the next composition overwrites and Pull clears, so it
// must be used before either.
const std::vector<std::uint8_t>& SimDevice::ComposeFrame() {
    FrameKey key;
    // A 4:2:2 pair covers two pixels, so an odd width loses one: 721 becomes 720. Read refuses
    // widths below 2, which keeps this from reaching 0.
    key.width = registers_[reg::kFrameWidth] & ~1u;
    key.height = registers_[reg::kFrameHeight];
    key.transfer = registers_[reg::kTransferEncoding];
    // Taken before Render: should a live source move on between the two, the older count makes the
    // next call render again rather than keep a stale picture.
    key.sceneFrames = scene_->Signal().frames;
    key.view = head_.View();
    const bool compressed = key.transfer == kTransferCompressed;
    // The uploaded blocks are compared where they lie and copied only for a new frame: the
    // live view asks 40 times a second.
    const auto uploaded = [&](std::uint16_t reg) -> const std::vector<std::uint8_t>* {
        // Static because references to it outlive the lambda call. Uncompressed frames see both
        // blocks as empty, so uploading a table does not make them stale.
        static const std::vector<std::uint8_t> kNone;
        if (!compressed) return &kNone;
        const auto it = blocks_.find(reg);
        return it == blocks_.end() ? &kNone : &it->second;
    };
    const std::vector<std::uint8_t>& quantBlock = *uploaded(reg::kQuantTable);
    const std::vector<std::uint8_t>& toneBlock = *uploaded(reg::kToneCurve);
    if (!frame_.empty() && key == frameKey_ && quantBlock == keptQuantBlock_ &&
        toneBlock == keptToneBlock_)
        return frame_;

    const std::uint32_t width = key.width, height = key.height;
    const SceneView& view = key.view;
    // Of the view, only the magnification forces a new render. Other changes to it reach the frame
    // through ApplyHeadProcessing, which works from the kept picture.
    if (picture_.empty() || width != pictureWidth_ || height != pictureHeight_ ||
        key.sceneFrames != pictureFrames_ || view.magnification != pictureView_.magnification) {
        picture_.resize(std::size_t{2} * width * height);
        scene_->Render(width, height, view, picture_);
        pictureWidth_ = width;
        pictureHeight_ = height;
        pictureFrames_ = key.sceneFrames;
        pictureView_ = view;
    }
    // The kept picture is processed straight into the frame, or into the encoder's input; the
    // buffers keep their size from frame to frame, so a live view allocates nothing here.
    if (compressed) {
        processed_.resize(picture_.size());
        ApplyHeadProcessing(view, width, height, picture_, processed_);
        std::array<std::uint16_t, 128> quant{};
        std::array<std::uint8_t, 256> tone{};
        // Entries beyond the uploaded block are 1: a block of 130 bytes fills entries 0 to 64 and
        // leaves 65 to 127 at 1.
        for (std::size_t i = 0; i < quant.size(); ++i)
            quant[i] = quantBlock.size() >= 2 * i + 2 ? Word(quantBlock, 2 * i) : 1;
        // Beyond the block the curve is the identity: with 100 bytes uploaded, entry 100 is 100.
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = toneBlock.size() > i ? toneBlock[i] : static_cast<std::uint8_t>(i);
        const std::span<const std::uint8_t> encoded =
            encoder_.Encode(processed_, width, height, quant, tone);
        frame_.assign(encoded.begin(), encoded.end());
    } else {
        frame_.resize(picture_.size());
        ApplyHeadProcessing(view, width, height, picture_, frame_);
    }
    // Set only once frame_ is finished, so the key and blocks describe the frame that is really
    // kept.
    frameKey_ = key;
    keptQuantBlock_ = quantBlock;
    keptToneBlock_ = toneBlock;
    return frame_;
}

// Tells Read whether to send a picture. A scene that is not live is ready at once; a live one is
// judged by its frame count and the time since that count last changed. The observer hears of
// changes of state, not of each read.
bool SimDevice::LivePictureReady() {
    const SceneSignal signal = scene_->Signal();
    if (!signal.live) return true;
    const Millis now = clock_.Now();
    if (!liveFirstLook_) liveFirstLook_ = now;
    if (signal.frames != liveFrames_) {
        liveFrames_ = signal.frames;
        liveNewFrameAt_ = now;
    }
    LiveState state = LiveState::Showing;
    // An ended source wins over a recent frame. Before the first frame the wait is timed from the
    // first read, since there is no frame time to count from.
    if (!signal.ended.empty())
        state = LiveState::Ended;
    else if (liveFrames_ == 0)
        state = now - *liveFirstLook_ <= kLiveStall ? LiveState::Waiting : LiveState::Stalled;
    else if (now - liveNewFrameAt_ > kLiveStall)
        state = LiveState::Stalled;

    if (state != liveState_ && liveObserver_) {
        const auto ms = [](Millis t) { return std::to_string(t.count()) + " ms"; };
        switch (state) {
            case LiveState::Showing:
                if (liveState_ == LiveState::Stalled)
                    liveObserver_(LogLevel::Warning,
                                  "the live picture source sends frames again after " +
                                      ms(now - liveStalledSince_));
                else
                    liveObserver_(LogLevel::Info, "the live picture source's first frame came " +
                                                      ms(now - *liveFirstLook_) +
                                                      " after the first read");
                break;
            case LiveState::Stalled:
                liveObserver_(LogLevel::Warning,
                              liveFrames_ == 0
                                  ? "the live picture source has sent no frame in " +
                                        ms(now - *liveFirstLook_)
                                  : "the live picture source stalled: no new frame for " +
                                        ms(now - liveNewFrameAt_));
                break;
            case LiveState::Ended:
                liveObserver_(LogLevel::Warning,
                              "the live picture source stopped: " + signal.ended);
                break;
            case LiveState::Waiting: break;
        }
    }
    // The stall is dated from the last new frame, not from when it was noticed: a frame at 1000 ms
    // and the next at 9000 is reported as 8000 ms.
    if (state == LiveState::Stalled && liveState_ != LiveState::Stalled)
        liveStalledSince_ = liveFrames_ == 0 ? *liveFirstLook_ : liveNewFrameAt_;
    liveState_ = state;
    return state == LiveState::Showing;
}

// The generator's state belongs to the caller, so successive frames are damaged differently while
// the same seed repeats the same sequence.
void DamageFrame(std::vector<std::uint8_t>& frame, std::uint64_t& random) {
    if (frame.size() < 4) return;
    // A few random bytes anywhere past the start-of-image marker: sometimes a header, mostly
    // entropy-coded data, as a bad cable would.
    for (int i = 0; i < 8; ++i) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        // For 1000 bytes the remainder is 0 to 997, so positions 2 to 999 can be hit. The same
        // position may come up twice.
        frame[2 + random % (frame.size() - 2)] = static_cast<std::uint8_t>(random >> 24);
    }
}

bool SimDevice::Read(DeviceHandle device, std::span<std::uint8_t> out, std::uint32_t& bytesRead) {
    bytesRead = 0;
    // Counted before the checks, so the fault intervals below run over failed reads as well.
    ++reads_;
    const bool usable = device == kSimHandle && open_ && !handleDead_ && !Unplugged() &&
                        registers_[reg::kStream] != 0 && registers_[reg::kFrameWidth] >= 2 &&
                        registers_[reg::kFrameHeight] != 0;
    if (!usable || options_.faults.Hits(Fault::ReadFail, reads_)) {
        Record("frame", false, 0, 0, 0);
        return false;
    }
    if (!LivePictureReady()) {
        // A source with nothing new to show: the read is answered without a byte, as a
        // stalled stream's is, and the station sees no whole frame.
        Record("frame", true, 0, 0, 0);
        return true;
    }
    const std::vector<std::uint8_t>* composed = &ComposeFrame();
    head_.FrameSent();
    std::vector<std::uint8_t> damaged;  // a corrupted frame is a copy: the next read is clean
    // compressedFrames_ advances only when the encoding is compressed, so the damage interval
    // skips uncompressed frames.
    if (registers_[reg::kTransferEncoding] == kTransferCompressed &&
        options_.faults.Hits(Fault::Corrupt, ++compressedFrames_)) {
        damaged = *composed;
        DamageFrame(damaged, random_);
        composed = &damaged;
    }
    const std::vector<std::uint8_t>& frame = *composed;
    std::size_t n = std::min(frame.size(), out.size());
    // Halves what would have been copied, rounding down: 1001 bytes become 500. An empty-read
    // fault on the same read overrides this.
    if (options_.faults.Hits(Fault::ShortRead, reads_)) n /= 2;
    // A read that the device answers without a single byte, as a stalled stream does.
    if (options_.faults.Hits(Fault::EmptyRead, reads_)) n = 0;
    std::copy_n(frame.begin(), n, out.begin());
    bytesRead = static_cast<std::uint32_t>(n);
    ++framesDelivered_;
    Record("frame", true, 0, 0, bytesRead);
    const std::uint32_t unplugAfter = options_.faults.Every(Fault::Unplug);
    // Comes after the copy because Pull clears frame_, which frame may refer to. With a setting of
    // 10, the tenth frame still arrives and the next read fails. Short and emptied frames count;
    // reads refused or answered without composing do not.
    if (!pulledAt_ && unplugAfter != 0 && framesDelivered_ >= unplugAfter) Pull();
    return true;
}

}  // namespace vistaro::sim
