// The simulated camera head: its fault-plan items, the firmware's answers and timing, and what
// its state does to the picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "sim/sim_device.h"
#include "testing/virtual_clock.h"

namespace vistaro::sim {
namespace {

using ::testing::HasSubstr;

// A head on an open link, switched on; frames are read as packed 4:2:2 straight from the device.
class HeadRig {
public:
    explicit HeadRig(const char* plan = "", std::shared_ptr<const Scene> scene = nullptr,
                     std::shared_ptr<CameraControls> controls = nullptr)
        : device(clock, Options(plan, std::move(scene), std::move(controls))), link(device) {
        EXPECT_EQ(link.CamOpen(), CAM_OK);
        Power(1);
        device.PokeRegister(29, kWidth);
        device.PokeRegister(30, kHeight);
    }
    static SimOptions Options(const char* plan, std::shared_ptr<const Scene> scene,
                              std::shared_ptr<CameraControls> controls) {
        std::string error;
        SimOptions options;
        const auto parsed = FaultPlan::Parse(plan, error);
        EXPECT_TRUE(parsed) << error;
        if (parsed) options.faults = *parsed;
        options.scene = std::move(scene);
        options.controls = std::move(controls);
        return options;
    }
    void Power(int on) { (void)link.CamSetProperty(CamPropHeadPower, on, 4); }
    void Send(std::uint16_t code) { (void)link.CamSetProperty(CamPropHeadCommand, code, 4); }
    void Send(std::uint16_t code, std::uint16_t param) {
        (void)link.CamSetProperty(code == 143 ? CamPropHeadParam2 : CamPropHeadParam, param, 4);
        Send(code);
    }
    std::uint16_t Read(bool second = false) {
        std::uint8_t buffer[4] = {};
        (void)link.CamGetProperty(second ? CamPropHeadParam2 : CamPropHeadParam, buffer, 4,
                                  nullptr);
        return static_cast<std::uint16_t>(buffer[0] | buffer[1] << 8);
    }
    std::uint16_t Ask(std::uint16_t code, bool second = false) {
        Send(code);
        return Read(second);
    }
    std::vector<std::uint8_t> Frame() { return device.ComposeFrame(); }

    static constexpr std::uint32_t kWidth = 64, kHeight = 48;
    VirtualClock clock;
    SimDevice device;
    CameraLink link;
};

struct Means {
    double luma, u, v;
};

// Averages of luma and chroma over the lines of one parity (or all), optionally only the middle.
Means Measure(const std::vector<std::uint8_t>& frame, int parity = -1) {
    double y = 0, u = 0, v = 0;
    int pairs = 0;
    for (std::uint32_t row = 0; row < HeadRig::kHeight; ++row) {
        if (parity >= 0 && static_cast<int>(row % 2) != parity) continue;
        for (std::uint32_t x = 0; x < HeadRig::kWidth; x += 2) {
            const std::uint8_t* p = &frame[2 * (row * HeadRig::kWidth + x)];
            y += p[0] + p[2];
            u += p[1];
            v += p[3];
            ++pairs;
        }
    }
    return {y / (2 * pairs), u / pairs, v / pairs};
}

std::shared_ptr<const Scene> Uniform(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {r, g, b});
    return Scene::FromPixels(16, 16, rgb);
}

TEST(HeadFaultPlan, ParsesTheHeadItemsAndTheirShortForm) {
    std::string error;
    const auto plan =
        FaultPlan::Parse("model=62,modelafter=3,readyafter=5,focusafter=2,flashodd", error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->ModelAnswer(), 62);
    EXPECT_EQ(plan->Every(Fault::ModelAfter), 3u);
    EXPECT_EQ(plan->Every(Fault::ReadyAfter), 5u);
    EXPECT_EQ(plan->Every(Fault::FocusAfter), 2u);
    EXPECT_TRUE(plan->Has(Fault::FlashOdd));
    EXPECT_EQ(FaultPlan::Parse("", error)->ModelAnswer(), 64);
    EXPECT_EQ(FaultPlan::Parse("model=0", error)->ModelAnswer(), 0);
    EXPECT_EQ(FaultPlan::Parse("model=none", error)->ModelAnswer(), std::nullopt);
    EXPECT_TRUE(FaultPlan::Parse("notready,nofocus", error)->Has(Fault::NoFocus));

    EXPECT_EQ(FaultPlan::ShortForm("--sim-model", "62"), "model=62");
    EXPECT_EQ(FaultPlan::ShortForm("--sim-faults", "x"), std::nullopt);
    FaultPlan merged = *FaultPlan::Parse("notready", error);
    ASSERT_TRUE(merged.Merge(*FaultPlan::ShortForm("--sim-model", "63"), error)) << error;
    EXPECT_EQ(merged.ModelAnswer(), 63);
    EXPECT_TRUE(merged.Has(Fault::NotReady));

    struct Refused {
        const char* text;
        const char* message;
    };
    for (const Refused r : {Refused{"model", "model=N"},
                            {"model=x", "model=N"},
                            {"model=70000", "model=N"},
                            {"notready=2", "takes no count"},
                            {"readyafter", "readyafter=N"},
                            {"focusafter=0", "positive count"}}) {
        EXPECT_FALSE(FaultPlan::Parse(r.text, error)) << r.text;
        EXPECT_THAT(error, HasSubstr(r.message)) << r.text;
    }
    for (const char* name : {"model=N|none", "modelafter=N", "notready", "readyafter=N", "nofocus",
                             "focusafter=N", "flashodd", "--sim-model N"})
        EXPECT_THAT(FaultPlan::Help(), HasSubstr(name));
}

TEST(SimHeadFirmware, HearsNothingWhileSwitchedOff) {
    HeadRig rig;
    rig.Power(0);
    EXPECT_EQ(rig.Ask(152), 125);  // the link's initial value stays
    rig.Power(1);
    EXPECT_EQ(rig.Ask(152), 64);
}

TEST(SimHeadFirmware, ReportsReadyAFewHundredMillisecondsAfterPowerOn) {
    HeadRig rig;
    rig.clock.Advance(Millis(449));
    EXPECT_EQ(rig.Ask(137, true), 0);
    rig.clock.Advance(Millis(1));
    EXPECT_EQ(rig.Ask(137, true), 175);
    rig.Power(0);
    rig.Power(1);  // a new start
    EXPECT_EQ(rig.Ask(137, true), 0);
}

TEST(SimHeadFirmware, CountsChecksAndQueriesFromPowerOn) {
    HeadRig late("readyafter=3,modelafter=2,focusafter=2");
    EXPECT_EQ(late.Ask(137, true), 0);
    EXPECT_EQ(late.Ask(137, true), 0);
    EXPECT_EQ(late.Ask(137, true), 175);
    EXPECT_EQ(late.Ask(152), 125);
    EXPECT_EQ(late.Ask(152), 64);
    EXPECT_EQ(late.Ask(170), 3);
    late.Send(9);
    EXPECT_EQ(late.Ask(170), 3);
    late.Send(9);
    EXPECT_EQ(late.Ask(170), 2);
    late.Send(10);
    EXPECT_EQ(late.Ask(170), 3);

    HeadRig never("notready,nofocus");
    never.clock.Advance(Millis(5000));
    for (int i = 0; i < 20; ++i) never.Send(9);
    EXPECT_EQ(never.Ask(137, true), 0);
    EXPECT_EQ(never.Ask(170), 3);
}

TEST(SimHeadFirmware, ZoomsAtThreeSpeedsBetweenItsLimits) {
    struct Case {
        std::uint16_t from;
        std::uint16_t code;
        int ms;
        std::uint16_t at;
    };
    const Case cases[] = {
        {0, 21, 1000, 2048},   {0, 1, 1000, 4096},      {0, 23, 1000, 8192},
        {0, 23, 3000, 16384},  {16384, 22, 500, 15360}, {16384, 2, 1000, 12288},
        {8192, 24, 250, 6144}, {1000, 24, 1000, 0},
    };
    for (const Case& c : cases) {
        HeadRig rig;
        rig.Send(157, c.from);
        rig.Send(c.code);
        rig.clock.Advance(Millis(c.ms));
        rig.Send(3);
        rig.clock.Advance(Millis(1000));  // stopped: it stays
        EXPECT_EQ(rig.Ask(155), c.at) << c.code << " from " << c.from;
    }
    HeadRig rig;
    rig.Send(1);
    rig.Send(157, 20000);  // a position stops the movement, within the limits
    rig.clock.Advance(Millis(1000));
    EXPECT_EQ(rig.Ask(155), 16384);
}

TEST(SimHeadPicture, ZoomMagnifiesTheScene) {
    // A white square in the middle sixteenth of a black scene.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t c = x >= 24 && x < 40 && y >= 24 && y < 40 ? 255 : 0;
            rgb.insert(rgb.end(), {c, c, c});
        }
    HeadRig rig("", Scene::FromPixels(64, 64, rgb));
    rig.Send(12);
    rig.Send(142, 128);
    rig.Send(143, 128);
    const double wide = Measure(rig.Frame()).luma;
    rig.Send(157, 16384);  // 4x
    const double tele = Measure(rig.Frame()).luma;
    EXPECT_GT(tele, 3 * wide);
}

TEST(SimHeadPicture, IrisBrightnessAndColourLevelChangeThePicture) {
    HeadRig rig("", Uniform(100, 100, 100));
    const double start = Measure(rig.Frame()).luma;
    for (int i = 0; i < 4; ++i) rig.Send(6);
    EXPECT_GT(Measure(rig.Frame()).luma, start + 20);
    for (int i = 0; i < 8; ++i) rig.Send(5);
    EXPECT_LT(Measure(rig.Frame()).luma, start - 15);

    HeadRig basic("model=63", Uniform(100, 100, 100));
    basic.Send(27);  // ignored until the iris is under manual control
    EXPECT_EQ(basic.device.Head().IrisStep(), 8);
    basic.Send(29);
    basic.Send(27);
    EXPECT_EQ(basic.device.Head().IrisStep(), 9);

    HeadRig picture("", Uniform(180, 90, 60));
    const Means before = Measure(picture.Frame());
    picture.Send(147, 200);
    EXPECT_GT(Measure(picture.Frame()).luma, before.luma + 30);
    picture.Send(146, 0);  // no colour at all
    const Means grey = Measure(picture.Frame());
    EXPECT_NEAR(grey.u, 128, 0.5);
    EXPECT_NEAR(grey.v, 128, 0.5);
}

TEST(SimHeadPicture, GainsTintAndTheAutomaticBalanceNeutralisesTheLamp) {
    HeadRig rig("", Uniform(128, 128, 128));
    const Means automatic = Measure(rig.Frame());
    EXPECT_NEAR(automatic.u, 128, 2);
    EXPECT_NEAR(automatic.v, 128, 2);

    // Held at unity the warm lamp shows; more red gain, more red.
    rig.Send(12);
    rig.Send(142, 128);
    rig.Send(143, 128);
    const Means unity = Measure(rig.Frame());
    EXPECT_GT(unity.v, 132);
    EXPECT_LT(unity.u, 124);
    rig.Send(142, 200);
    EXPECT_GT(Measure(rig.Frame()).v, unity.v + 10);
    EXPECT_EQ(rig.Ask(144), 200);
    EXPECT_EQ(rig.Ask(145, true), 128);
}

TEST(SimHeadPicture, TheGainAmplifiersTakeTheLowByteOfTheGainWord) {
    // The word is kept and answered as written; the picture is that of its low byte.
    HeadRig wrapped("", Uniform(128, 128, 128));
    HeadRig plain("", Uniform(128, 128, 128));
    for (HeadRig* rig : {&wrapped, &plain}) rig->Send(12);
    wrapped.Send(142, 258);
    wrapped.Send(143, 256 + 140);
    plain.Send(142, 2);
    plain.Send(143, 140);
    EXPECT_EQ(wrapped.Frame(), plain.Frame());
    EXPECT_EQ(wrapped.Ask(144), 258);
    EXPECT_EQ(wrapped.Ask(145, true), 256 + 140);
    EXPECT_EQ(wrapped.device.Head().RedGainApplied(), 2);
    EXPECT_EQ(wrapped.device.Head().BlueGainApplied(), 140);
}

// How steeply the luma changes from one sample to the next along the lines: squared, so that
// an edge spread over more samples counts less and an overshooting one more.
double EdgeEnergy(const std::vector<std::uint8_t>& frame) {
    double sum = 0;
    for (std::uint32_t row = 0; row < HeadRig::kHeight; ++row)
        for (std::uint32_t x = 0; x + 1 < HeadRig::kWidth; ++x) {
            const int step =
                frame[2 * (row * HeadRig::kWidth + x + 1)] - frame[2 * (row * HeadRig::kWidth + x)];
            sum += step * step;
        }
    return sum;
}

TEST(SimHeadPicture, TheApertureLevelOrCodeSharpensOrSoftensTheEdges) {
    // Grey stripes four pixels wide: every edge has room to overshoot both ways.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t level = (x / 4) % 2 == 0 ? 90 : 150;
            rgb.insert(rgb.end(), {level, level, level});
        }
    const std::shared_ptr<const Scene> stripes = Scene::FromPixels(16, 16, rgb);
    const double factory = EdgeEnergy(HeadRig("", stripes).Frame());

    enum Effect { Softer, Same, Sharper };
    struct Case {
        std::uint16_t command;  // 178 SetApertureLevel, 151 SetApertureCode
        std::uint16_t value;
        int detail;
        Effect effect;
    };
    const Case cases[] = {
        {178, 7, 0, Same},       {178, 15, 8, Sharper},   {178, 9, 2, Sharper},
        {178, 0, -7, Softer},    {178, 16, 0, Same},  // no such level: as it was
        {151, 0x95, 0, Same},    {151, 0x91, 4, Sharper}, {151, 0x93, 2, Sharper},
        {151, 0x97, -2, Softer}, {151, 0x90, -3, Softer}, {151, 0x98, 0, Same},
    };
    for (const Case& c : cases) {
        HeadRig rig("", stripes);
        rig.Send(c.command, c.value);
        EXPECT_EQ(rig.device.Head().ApertureDetail(), c.detail) << c.command << "/" << c.value;
        EXPECT_EQ(rig.device.Head().Sharpness(), c.value);
        const double energy = EdgeEnergy(rig.Frame());
        switch (c.effect) {
            case Softer: EXPECT_LT(energy, factory) << c.command << "/" << c.value; break;
            case Same: EXPECT_EQ(energy, factory) << c.command << "/" << c.value; break;
            case Sharper: EXPECT_GT(energy, factory) << c.command << "/" << c.value; break;
        }
    }
    // A stronger correction sharpens more.
    HeadRig strong("", stripes), weak("", stripes);
    strong.Send(151, 0x91);
    weak.Send(151, 0x93);
    EXPECT_GT(EdgeEnergy(strong.Frame()), EdgeEnergy(weak.Frame()));
}

TEST(SimHeadPicture, OnePushBalancesOnTheMiddleOfThePicture) {
    // A grey card on a blue wall.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool card = x >= 16 && x < 48 && y >= 16 && y < 48;
            rgb.insert(rgb.end(), {std::uint8_t(card ? 150 : 30), std::uint8_t(card ? 150 : 60),
                                   std::uint8_t(card ? 150 : 220)});
        }
    HeadRig rig("", Scene::FromPixels(64, 64, rgb));
    const auto card = [&] {
        const std::vector<std::uint8_t> frame = rig.Frame();
        const std::uint8_t* p = &frame[2 * (24 * HeadRig::kWidth + 32)];
        return Means{double(p[0]), double(p[1]), double(p[3])};
    };
    EXPECT_GT(std::abs(card().u - 128) + std::abs(card().v - 128),
              10);  // the wall sets the balance
    rig.Send(34);
    rig.Send(35);
    EXPECT_NEAR(card().u, 128, 2);
    EXPECT_NEAR(card().v, 128, 2);
    const std::uint16_t red = rig.Ask(144);
    rig.Send(12);  // held where the one-push left it
    EXPECT_EQ(rig.Ask(144), red);
    EXPECT_EQ(rig.device.Head().WhiteBalanceMode(), SimHead::WhiteBalance::Held);
}

TEST(SimHeadPicture, AnArmedFlashLightsOneFieldOfTheNextFrameOnTheTypeOneHead) {
    for (const bool odd : {false, true}) {
        HeadRig rig(odd ? "model=62,flashodd" : "model=62", Uniform(100, 100, 100));
        rig.device.PokeRegister(6, 1);  // streaming
        rig.Send(116);                  // flash iris level 17
        rig.Send(140);
        std::vector<std::uint8_t> frame(HeadRig::kWidth * HeadRig::kHeight * 2);
        std::uint32_t bytes = 0;
        ASSERT_TRUE(rig.device.Read(1, frame, bytes));
        const int lit = odd ? 1 : 0;
        EXPECT_GT(Measure(frame, lit).luma, 2 * Measure(frame, 1 - lit).luma) << odd;
        EXPECT_GT(Measure(frame, lit).u, Measure(frame, 1 - lit).u) << odd;  // the flash is cold
        // Fired: the next frame is live again.
        ASSERT_TRUE(rig.device.Read(1, frame, bytes));
        EXPECT_NEAR(Measure(frame, 0).luma, Measure(frame, 1).luma, 0.5) << odd;
    }
    HeadRig rig("", Uniform(100, 100, 100));
    rig.Send(140);
    rig.Send(141);
    const std::vector<std::uint8_t> frame = rig.Frame();
    EXPECT_NEAR(Measure(frame, 0).luma, Measure(frame, 1).luma, 0.5);
}

TEST(SimHeadPicture, TheOtherHeadsFlashLightsTheWholeFrame) {
    HeadRig rig("", Uniform(100, 100, 100));
    rig.device.PokeRegister(6, 1);  // streaming
    const Means live = Measure(rig.Frame());
    rig.Send(116);  // flash iris level 17
    rig.Send(140);
    const std::vector<std::uint8_t> flash = rig.Frame();
    EXPECT_NEAR(Measure(flash, 0).luma, Measure(flash, 1).luma, 0.5);
    EXPECT_GT(Measure(flash, 0).u, live.u);  // the flash is cold
}

TEST(SimHeadPicture, AnUnpoweredHeadPassesTheSceneThrough) {
    const std::shared_ptr<const Scene> scene = Uniform(180, 90, 60);
    HeadRig rig("", scene);
    rig.Power(0);
    std::vector<std::uint8_t> rendered(HeadRig::kWidth * HeadRig::kHeight * 2);
    scene->Render(HeadRig::kWidth, HeadRig::kHeight, {}, rendered);
    EXPECT_EQ(rig.Frame(), rendered);
}

// The device processes its kept picture into the frame it sends: the same bytes as processing
// in place, the picture left for the next frame, and a copy when the view leaves it as it is.
TEST(SimHeadPicture, ProcessingIntoAnotherBufferLeavesThePictureAndGivesTheSameBytes) {
    constexpr std::uint32_t kW = 38, kH = 5;
    std::vector<std::uint8_t> picture(2 * kW * kH);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 131 + (i >> 3) * 7);
    SceneView sharpened;
    sharpened.light = {290, 280, 220};
    sharpened.detailQ3 = 6;
    SceneView flash = sharpened;
    flash.flashFrame = true;
    flash.flashLight = {500, 218, 243};
    for (const SceneView& view : {SceneView{}, sharpened, flash}) {
        std::vector<std::uint8_t> inPlace = picture;
        ApplyHeadProcessing(view, kW, kH, inPlace);
        const std::vector<std::uint8_t> kept = picture;
        std::vector<std::uint8_t> out(picture.size(), 1);
        ApplyHeadProcessing(view, kW, kH, kept, out);
        EXPECT_EQ(out, inPlace);
        EXPECT_EQ(kept, picture);
    }
    std::vector<std::uint8_t> small(picture.size() - 1, 1);
    ApplyHeadProcessing(sharpened, kW, kH, picture, small);
    EXPECT_EQ(small, std::vector<std::uint8_t>(picture.size() - 1, 1));
}

// The device keeps its finished frame while nothing that shapes it changes. Each step below
// changes one thing that does; after every step the frame of a device that has been composing
// all along must be the frame of a device that only now composes its first, in the same state.
TEST(SimDeviceFrames, AKeptFrameFollowsEveryChangeThatShapesIt) {
    struct Step {
        const char* what;
        std::function<void(HeadRig&)> apply;
    };
    const auto set = [](CamProp id, std::int32_t value) {
        return [id, value](HeadRig& rig) { (void)rig.link.CamSetProperty(id, value, 4); };
    };
    const auto poke = [](std::uint16_t reg, std::uint16_t value) {
        return [reg, value](HeadRig& rig) { rig.device.PokeRegister(reg, value); };
    };
    const auto send = [](std::uint16_t code, int param = -1) {
        return [code, param](HeadRig& rig) {
            if (param < 0)
                rig.Send(code);
            else
                rig.Send(code, static_cast<std::uint16_t>(param));
        };
    };
    const std::vector<Step> steps = {
        {"first frame", [](HeadRig&) {}},
        {"compressed transfer", poke(reg::kTransferEncoding, kTransferCompressed)},
        {"quantization table", set(CamPropJpegQuality, 40)},
        {"tone curve", set(CamPropToneCurve, 2)},
        {"tone lift", set(CamPropToneLift, 40)},
        {"iris", send(6)},
        {"brightness", send(147, 200)},
        {"colour level", send(146, 60)},
        {"aperture", send(151, 0x91)},
        {"white balance held, red gain", [](HeadRig& rig) { rig.Send(12), rig.Send(142, 200); }},
        {"blue gain", send(143, 90)},
        {"zoom position", send(157, 8192)},
        {"zoom moving", [](HeadRig& rig) { rig.Send(23), rig.clock.Advance(Millis(100)); }},
        {"still moving", [](HeadRig& rig) { rig.clock.Advance(Millis(100)); }},
        {"flash armed", send(140)},
        {"frame width", set(CamPropFrameWidth, 32)},
        {"frame height", set(CamPropFrameHeight, 24)},
        {"uncompressed again", poke(reg::kTransferEncoding, kTransferUncompressed)},
    };
    HeadRig running;
    std::vector<std::uint8_t> previous;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].apply(running);
        const std::vector<std::uint8_t> kept = running.Frame();
        HeadRig fresh;
        for (std::size_t j = 0; j <= i; ++j) steps[j].apply(fresh);
        EXPECT_EQ(kept, fresh.Frame()) << steps[i].what;
        EXPECT_NE(kept, previous) << steps[i].what << " left the picture as it was";
        EXPECT_EQ(running.Frame(), kept) << steps[i].what << ": nothing changed since";
        previous = kept;
    }
}

// A camera's controls as the head sees them: the ranges it was built with, every value set.
class FakeControls final : public CameraControls {
public:
    std::array<std::optional<CameraControlRange>, kCameraControlCount> ranges{};
    std::array<std::int32_t, kCameraControlCount> values{};
    std::vector<std::string> sets;  // "name value", in order

    std::optional<CameraControlRange> Query(CameraControl control) override {
        return ranges[static_cast<std::size_t>(control)];
    }
    std::optional<std::int32_t> Get(CameraControl control) override {
        if (!ranges[static_cast<std::size_t>(control)]) return std::nullopt;
        return values[static_cast<std::size_t>(control)];
    }
    bool Set(CameraControl control, std::int32_t value) override {
        const auto i = static_cast<std::size_t>(control);
        sets.push_back(std::string(kCameraControlNames[i]) + " " + std::to_string(value));
        values[i] = value;
        return true;
    }
    std::int32_t Value(CameraControl control) const {
        return values[static_cast<std::size_t>(control)];
    }
};

// A UVC camera's usual ranges: zoom 100-500, exposure time 3-2047 (default 156), the values it
// holds when the head is switched on differing from what the head wants.
std::shared_ptr<FakeControls> UvcCamera() {
    auto camera = std::make_shared<FakeControls>();
    camera->ranges = {CameraControlRange{100, 500, 1, 100}, CameraControlRange{0, 1, 1, 1},
                      CameraControlRange{0, 1, 1, 1}, CameraControlRange{0, 3, 1, 3},
                      CameraControlRange{3, 2047, 1, 156}};
    camera->values = {300, 0, 0, kExposureManual, 156};
    return camera;
}

TEST(HeadOnACamerasControls, CommandsDriveTheControlsInsteadOfTheDigitalStandIn) {
    const auto camera = UvcCamera();
    HeadRig rig("", nullptr, camera);
    // Switched on: the lens wide, focus, balance and exposure automatic.
    EXPECT_THAT(camera->sets,
                ::testing::ElementsAre("zoom 100", "automatic focus 1", "automatic white balance 1",
                                       "exposure mode 3"));
    struct Case {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> commands;  // code, parameter
        CameraControl control;
        std::int32_t value;
    };
    const Case cases[] = {
        {{{157, 16384}}, CameraControl::ZoomAbsolute, 500},  // 4x: the lens at tele
        {{{157, 8192}}, CameraControl::ZoomAbsolute, 300},
        {{{10, 0}}, CameraControl::FocusAuto, 0},
        {{{9, 0}}, CameraControl::FocusAuto, 1},
        {{{12, 0}}, CameraControl::AutoWhiteBalance, 0},  // held
        {{{7, 0}}, CameraControl::AutoWhiteBalance, 1},
        // Two iris steps closed: the light of step 6 (215/256) as an exposure time.
        {{{5, 0}, {5, 0}}, CameraControl::ExposureAbsolute, 156 * 215 / 256},
        {{{5, 0}}, CameraControl::ExposureAuto, kExposureManual},
        {{{6, 0}, {6, 0}, {6, 0}}, CameraControl::ExposureAuto, kExposureAperturePriority},
    };
    for (const Case& c : cases) {
        for (const auto& [code, param] : c.commands) {
            if (code == 157)
                rig.Send(code, param);
            else
                rig.Send(code);
        }
        static_cast<void>(rig.Frame());  // the zoom reaches the lens with the frame
        EXPECT_EQ(camera->Value(c.control), c.value)
            << kCameraControlNames[static_cast<std::size_t>(c.control)] << " after "
            << c.commands.front().first;
    }
    // The picture is the camera's own: no cut, no iris light, no lamp tint, unity gains.
    rig.Send(157, 16384);
    rig.Send(7);
    const SceneView view = rig.device.Head().View();
    EXPECT_EQ(view.magnification, 1.0);
    EXPECT_EQ(view.light, SceneLight{});
    EXPECT_EQ(view.redGainQ8, 256);
    EXPECT_EQ(view.blueGainQ8, 256);
}

TEST(HeadOnACamerasControls, AValueIsSentOnlyWhenItChanges) {
    const auto camera = UvcCamera();
    HeadRig rig("", nullptr, camera);
    camera->sets.clear();
    for (int i = 0; i < 5; ++i) static_cast<void>(rig.Frame());
    rig.Send(9);  // automatic focus again
    EXPECT_THAT(camera->sets, ::testing::IsEmpty());
}

TEST(HeadOnACamerasControls, WhatTheCameraLacksStaysDigital) {
    // Only a focus switch: the zoom still cuts, the lamp and the iris still act.
    auto camera = std::make_shared<FakeControls>();
    camera->ranges[static_cast<std::size_t>(CameraControl::FocusAuto)] = CameraControlRange{0, 1};
    // An exposure time without its mode cannot be set: neither is driven.
    camera->ranges[static_cast<std::size_t>(CameraControl::ExposureAbsolute)] =
        CameraControlRange{3, 2047, 1, 156};
    HeadRig rig("", nullptr, camera);
    rig.Send(157, 16384);
    rig.Send(5);
    const SceneView view = rig.device.Head().View();
    EXPECT_DOUBLE_EQ(view.magnification, 4.0);
    EXPECT_NE(view.light.redQ8, 256);
    EXPECT_LT(view.light.levelQ8, 256);
    EXPECT_THAT(camera->sets, ::testing::ElementsAre("automatic focus 1"));
}

}  // namespace
}  // namespace vistaro::sim
