// The frame stream: transfer modes, grabbing in every format, faults and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "camera/pixel_convert.h"
#include "support/link_rig.h"

namespace vistaro {
namespace {

using test::LinkRig;
using ::testing::Contains;
using ::testing::ElementsAre;

// Runs the camera link against a simulated device and checks the frames it delivers, the requests
// it sends and the buffers it must leave alone. A test opens the link, sets up and starts a
// stream, then grabs; the picture is compared with one converted directly from the device's own
// frame. Faults are planned by read number when the device is built, so fixtures with faults pass
// their plan through the constructor. Frames that are not JPEG come from a wrapper around the
// device.
sim::SimOptions WithFaults(const char* plan) {
    std::string error;
    sim::SimOptions options;
    options.faults = *sim::FaultPlan::Parse(plan, error);
    return options;
}

class CameraGrab : public ::testing::Test {
protected:
    // The plan has to arrive at construction because SetUp already opens the link; the empty
    // default serves the tests without faults.
    explicit CameraGrab(sim::SimOptions options = {}) : rig(std::move(options)) {}
    void SetUp() override { rig.Open(); }

    CamStatus Grab(std::vector<std::uint8_t>& picture) {
        // Cleared first, so that a count left by an earlier grab cannot pass for this one's.
        count = 0;
        return rig.link.CamGrabFrame(picture.data(), static_cast<std::uint32_t>(picture.size()),
                                     &count);
    }
    // This is the number of bytes read from the device, which differs from the size of the
    // delivered picture: a 720 x 480 frame arrives as 691,200 bytes and becomes 1,036,800 in
    // BGR24.
    std::uint32_t FrameBytes() {
        std::uint32_t bytes = 0;
        EXPECT_EQ(rig.link.CamGetProperty(CamPropFrameBytes, &bytes, 4, nullptr), CAM_OK);
        return bytes;
    }
    // What the link should deliver for the device's current uncompressed frame.
    std::vector<std::uint8_t> Expected(std::uint32_t width, std::uint32_t height,
                                       CamFormat format) {
        // Register 10 at 0 selects the uncompressed transfer, so the device composes packed 4:2:2
        // even when the stream under test is compressed. The register stays changed, so call this
        // after the grab it is compared with.
        rig.device.PokeRegister(10, 0);
        const std::vector<std::uint8_t> packed = rig.device.ComposeFrame();
        std::vector<std::uint8_t> picture(FrameOutputBytes(format, width, height));
        ConvertPacked422(packed.data(), picture.data(), width, height, format);
        return picture;
    }

    LinkRig rig;
    std::uint32_t count = 0;
};

TEST_F(CameraGrab, UncompressedFramesInEachFormat) {
    struct Case {
        CamFormat format;
        std::uint32_t bytes;
    };
    // The sizes are 345,600 pixels at 3, 2 and 1 bytes each.
    for (const Case c : {Case{CAM_FORMAT_BGR24, 1'036'800},
                         {CAM_FORMAT_RGB565, 691'200},
                         {CAM_FORMAT_LUMA8, 345'600}}) {
        rig.StartStream(720, 480, c.format, false);
        std::vector<std::uint8_t> picture(c.bytes);
        ASSERT_EQ(Grab(picture), CAM_OK) << c.format;
        EXPECT_EQ(count, c.bytes);
        // The same for the three formats, because the device sends 2 bytes per pixel and the link
        // does the conversion.
        EXPECT_EQ(FrameBytes(), 720u * 480 * 2);
        EXPECT_TRUE(picture == Expected(720, 480, c.format)) << c.format;
        // The stream has to stop before the next round, since the frame size cannot be set while
        // it runs.
        ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 0, 4), CAM_OK);
    }
    EXPECT_THAT(rig.Requests(), Contains("wr 10 0 0"));
    EXPECT_THAT(rig.Requests(), Contains("frame 0 0 691200"));
}

TEST_F(CameraGrab, StreamStartChoosesTheTransferMode) {
    // Started again while running, as the capture flow does to switch the transfer mode.
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, true);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropCompressedTransfer, 0, 4), CAM_OK);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 1, 4), CAM_OK);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameFormat, CAM_FORMAT_JPEG, 4), CAM_OK);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 1, 4),
              CAM_OK);  // compressed whatever the flag
    std::vector<std::string> starts;
    // Other setup requests are dropped, leaving the transfer mode (register 10) and the stream
    // switch (register 6).
    for (const std::string& r : rig.Requests())
        if (r.rfind("wr 10 ", 0) == 0 || r.rfind("wr 6 ", 0) == 0) starts.push_back(r);
    // The mode is written before the stream is switched on at each start. The last pair selects 16
    // although the compression flag is still 0, because the JPEG format needs compressed frames.
    EXPECT_THAT(starts, ElementsAre("wr 10 16 0", "wr 6 1 0", "wr 10 0 0", "wr 6 1 0", "wr 10 16 0",
                                    "wr 6 1 0"));
    rig.device.ClearLog();
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 0, 4), CAM_OK);
    EXPECT_THAT(rig.Requests(), ElementsAre("wr 6 0 0"));
}

TEST_F(CameraGrab, CompressedFramesAreDecodedIntoThePicture) {
    rig.StartStream(720, 480, CAM_FORMAT_BGR24, true, 100);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropToneCurve, 0, 4), CAM_OK);  // luma as it is
    std::vector<std::uint8_t> picture(720 * 480 * 3);
    ASSERT_EQ(Grab(picture), CAM_OK);
    EXPECT_EQ(count, picture.size());
    // The compressed size depends on the scene, so it is only bounded here and then matched with
    // the length of the last logged request, which must still be the frame read.
    const std::uint32_t compressed = FrameBytes();
    EXPECT_GT(compressed, 1000u);
    EXPECT_LT(compressed, 720u * 480 * 3);
    EXPECT_EQ(rig.device.Log().back().length, compressed);

    // At quality 100 the decoded picture is close to the scene itself.
    const std::vector<std::uint8_t> expected = Expected(720, 480, CAM_FORMAT_BGR24);
    double squared = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const double d = double(picture[i]) - expected[i];
        squared += d * d;
    }
    // The small term keeps the division defined if the pictures are identical. The 35 dB limit
    // allows a mean squared error of about 20.6, or roughly 4.5 levels per byte.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / picture.size() + 1e-9));
    EXPECT_GT(psnr, 35.0);
}

TEST_F(CameraGrab, FormatJpegHandsOverTheFrameAsRead) {
    rig.StartStream(320, 240, CAM_FORMAT_JPEG, false);
    std::vector<std::uint8_t> whole(320 * 240 * 3);
    ASSERT_EQ(Grab(whole), CAM_OK);
    ASSERT_GT(count, 100u);
    // FF D8 is the JPEG start-of-image marker, so the bytes have not been decoded.
    EXPECT_EQ(whole[0], 0xFF);
    EXPECT_EQ(whole[1], 0xD8);
    EXPECT_EQ(FrameBytes(), count);

    // In this format a short buffer is no error: it receives the 100 bytes it can hold, and both
    // counts say so. The uncompressed BGR24 grab refuses a short buffer instead.
    std::vector<std::uint8_t> small(100);
    ASSERT_EQ(Grab(small), CAM_OK);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(FrameBytes(), 100u);
}

TEST_F(CameraGrab, ALargerFrameThanConfiguredIsRefusedWhole) {
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, true);
    rig.device.PokeRegister(29, 640);  // the device sends more than the link asked for
    rig.device.PokeRegister(30, 480);
    // The filler shows writes: if the link decoded even part of the 640 x 480 frame before
    // refusing it, the count of 0x5A bytes would almost surely drop.
    std::vector<std::uint8_t> picture(320 * 240 * 3, 0x5A);
    EXPECT_EQ(Grab(picture), CAM_ERROR);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0x5A), long(picture.size()));
}

TEST_F(CameraGrab, RefusalsLeaveTheCallersBufferAlone) {
    std::vector<std::uint8_t> picture(640 * 480 * 3, 0x5A);
    // Captures the picture by reference, so it judges the contents at the time it is called.
    auto untouched = [&] {
        return std::count(picture.begin(), picture.end(), 0x5A) == long(picture.size());
    };

    // Geometry set but never started: no buffers to convert with.
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameWidth, 640, 4), CAM_OK);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameHeight, 480, 4), CAM_OK);
    EXPECT_EQ(Grab(picture), CAM_ERROR);

    // A buffer smaller than the picture: nothing is read from the device.
    rig.StartStream(640, 480, CAM_FORMAT_BGR24, false);
    rig.device.ClearLog();
    // One byte short of the 921,600 needed. The empty log shows that the size is checked before
    // the device is asked for a frame.
    std::vector<std::uint8_t> small(640 * 480 * 3 - 1);
    EXPECT_EQ(rig.link.CamGrabFrame(small.data(), small.size(), &count), CAM_BUFFER_TOO_SMALL);
    EXPECT_TRUE(rig.device.Log().empty());

    // The frame height grown while streaming does not reach the buffers until a restart.
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameWidth, 320, 4), CAM_BUSY);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropResolution, 4, 4), CAM_BUSY);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameHeight, 240, 4), CAM_BUSY);
    ASSERT_EQ(Grab(picture), CAM_OK);  // smaller fits
    ASSERT_EQ(rig.link.CamSetProperty(CamPropFrameHeight, 480, 4), CAM_BUSY);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 0, 4), CAM_OK);
    // The successful grab overwrote the filler, so it is restored before the next refusal is
    // checked.
    std::fill(picture.begin(), picture.end(), 0x5A);

    // A stopped stream delivers nothing.
    EXPECT_EQ(Grab(picture), CAM_ERROR);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(rig.link.CamGrabFrame(picture.data(), picture.size(), nullptr), CAM_ERROR);
}

TEST_F(CameraGrab, RestartingWithoutCompressionKeepsTheConversionBuffer) {
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, true);
    std::vector<std::uint8_t> picture(320 * 240 * 3);
    ASSERT_EQ(Grab(picture), CAM_OK);
    // The flag alone sends no mode change; it takes effect at the stream start that follows, here
    // without a stop in between.
    ASSERT_EQ(rig.link.CamSetProperty(CamPropCompressedTransfer, 0, 4), CAM_OK);
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 1, 4), CAM_OK);
    rig.device.ClearLog();
    ASSERT_EQ(Grab(picture), CAM_OK);
    // One request of 320 * 240 * 2 bytes is the whole cost of a grab after the restart.
    EXPECT_THAT(rig.Requests(), ElementsAre("frame 0 0 153600"));
    EXPECT_TRUE(picture == Expected(320, 240, CAM_FORMAT_BGR24));
}

class CameraGrabWithReadFaults : public CameraGrab {
protected:
    // The numbers are intervals in reads: every second read fails and every third is short. Three
    // grabs therefore give one good, one failed and one short read.
    CameraGrabWithReadFaults() : CameraGrab(WithFaults("readfail=2,shortread=3")) {}
};

TEST_F(CameraGrabWithReadFaults, FailedReadsChangeNothingAndShortReadsStillConvert) {
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, false);
    std::vector<std::uint8_t> picture(320 * 240 * 3, 0x5A);
    ASSERT_EQ(Grab(picture), CAM_OK);
    const std::vector<std::uint8_t> first = picture;
    std::fill(picture.begin(), picture.end(), 0x5A);
    EXPECT_EQ(Grab(picture), CAM_ERROR);  // read 2 fails
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0x5A), long(picture.size()));
    // A failed read leaves the byte count of the last good one, 153,600, in place.
    EXPECT_EQ(FrameBytes(), 320u * 240 * 2);
    EXPECT_EQ(Grab(picture), CAM_OK);  // read 3 is short: half the rows are new
    EXPECT_EQ(FrameBytes(), 320u * 240);
    EXPECT_TRUE(picture == first);  // the rest of the buffer still holds the same scene
}

class CameraGrabWithEmptyReads : public CameraGrab {
protected:
    // Every second read is empty, and the count runs on through a restart of the stream, so reads
    // 2 and 4 below are the empty ones.
    CameraGrabWithEmptyReads() : CameraGrab(WithFaults("emptyread=2")) {}
};

// The link's answers stay those of a short read; the byte count is what shows the empty one.
TEST_F(CameraGrabWithEmptyReads, AnEmptyUncompressedReadIsConvertedAndCountedAsNoBytes) {
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, false);
    std::vector<std::uint8_t> picture(320 * 240 * 3);
    ASSERT_EQ(Grab(picture), CAM_OK);
    EXPECT_EQ(FrameBytes(), 320u * 240 * 2);
    EXPECT_EQ(Grab(picture), CAM_OK);
    // The returned count is the size of the converted picture, still full at 230,400 bytes, so
    // only the frame byte count reveals that nothing arrived.
    EXPECT_EQ(count, 320u * 240 * 3);
    EXPECT_EQ(FrameBytes(), 0u);

    // The frame size is set only while the stream is stopped.
    ASSERT_EQ(rig.link.CamSetProperty(CamPropStream, 0, 4), CAM_OK);
    rig.StartStream(320, 240, CAM_FORMAT_BGR24, true);
    ASSERT_EQ(Grab(picture), CAM_OK);
    EXPECT_EQ(Grab(picture), CAM_ERROR);  // no compressed frame to parse
}

class CameraGrabUnplugged : public CameraGrab {
protected:
    // The device disappears after its second frame, so two grabs succeed before the first failure.
    CameraGrabUnplugged() : CameraGrab(WithFaults("unplug=2")) {}
};

TEST_F(CameraGrabUnplugged, EveryRequestFailsAfterTheCableIsPulled) {
    rig.StartStream(320, 240, CAM_FORMAT_LUMA8, false);
    std::vector<std::uint8_t> picture(320 * 240);
    EXPECT_EQ(Grab(picture), CAM_OK);
    EXPECT_EQ(Grab(picture), CAM_OK);
    EXPECT_EQ(Grab(picture), CAM_ERROR);
    // Plain register writes report success whatever the device says; uploads do not.
    EXPECT_EQ(rig.link.CamSetProperty(CamPropReg9, 3, 4), CAM_OK);
    EXPECT_EQ(rig.link.CamSetProperty(CamPropJpegQuality, 50, 4), CAM_ERROR);
    // The exclamation mark in the log entry marks a write the device did not accept, which the
    // CAM_OK above does not reveal.
    EXPECT_THAT(rig.Requests(), Contains("wr! 9 3 0"));
    // Closing succeeds without the device, and the link has to be closed before the open below can
    // test finding it again.
    EXPECT_EQ(rig.link.CamClose(), CAM_OK);
    EXPECT_EQ(rig.link.CamOpen(), CAM_ERROR);  // the device is gone
}

// A device whose frames are not JPEG at all.
class GarbageFrames final : public DeviceIo {
public:
    explicit GarbageFrames(DeviceIo& inner) : inner_(inner) {}
    bool Find(std::string& path) override { return inner_.Find(path); }
    DeviceHandle Open(const std::string& path) override { return inner_.Open(path); }
    bool Control(DeviceHandle d, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override {
        return inner_.Control(d, code, in, out, returned);
    }
    bool Read(DeviceHandle, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override {
        const std::string text = "no start-of-image here";
        // Limited to the caller's span, so a small buffer is not overrun. The read reports
        // success, which means the refusal has to come from looking at the contents.
        bytesRead = static_cast<std::uint32_t>(std::min(out.size(), text.size()));
        std::copy_n(text.begin(), bytesRead, out.begin());
        return true;
    }
    void Close(DeviceHandle d) override { inner_.Close(d); }

private:
    DeviceIo& inner_;
};

TEST(CameraGrabCompressed, AFrameWithoutStartOfImageIsRefused) {
    // The rig only lends its device here; a separate link is built over the wrapper. The
    // declaration order keeps device, wrapper and link alive for as long as the next one uses
    // them.
    LinkRig rig;
    GarbageFrames garbage(rig.device);
    CameraLink link(garbage);
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    // The stream switch comes last: the size is refused while streaming, and the transfer mode is
    // chosen at the start.
    for (auto [id, value] : {std::pair{CamPropFrameWidth, 64},
                             {CamPropFrameHeight, 16},
                             {CamPropFrameFormat, CAM_FORMAT_BGR24},
                             {CamPropCompressedTransfer, 1},
                             {CamPropStream, 1}})
        ASSERT_EQ(link.CamSetProperty(id, value, 4), CAM_OK);
    std::vector<std::uint8_t> picture(64 * 16 * 3, 0x5A);
    // An arbitrary non-zero value, to show that a refused grab does not write the count either.
    std::uint32_t count = 7;
    EXPECT_EQ(link.CamGrabFrame(picture.data(), picture.size(), &count), CAM_ERROR);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0x5A), long(picture.size()));
}

}  // namespace
}  // namespace vistaro
