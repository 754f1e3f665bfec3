/*
 * Sets up a camera link against a simulated device and turns its request log into lines a test can
 * compare. Open connects and clears the log, StartStream then sets properties through the link,
 * and the requests that follow are what a test reads. FlakyDevice can stand before another device
 * and refuse chosen requests.
 */
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace vistaro::test {

std::vector<std::string> Requests(const std::vector<sim::SimRequest>& log) {
    std::vector<std::string> lines;
    for (const sim::SimRequest& r : log)
        lines.push_back(r.op + ' ' + std::to_string(r.reg) + ' ' + std::to_string(r.value) + ' ' +
                        std::to_string(r.length));
    return lines;
}

bool FlakyDevice::Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out, std::uint32_t& returned) {
    // Both fields are little-endian: bytes 2 and 3 of 0x61, 0x00 give request 0x61. Input under 8
    // bytes yields zero for both, leaving only the control code to choose by.
    const std::uint16_t request =
        in.size() >= 8 ? static_cast<std::uint16_t>(in[2] | in[3] << 8) : 0;
    const std::uint16_t reg = in.size() >= 8 ? static_cast<std::uint16_t>(in[6] | in[7] << 8) : 0;
    if (failWhen_(code, reg, request)) {
        returned = 0;
        return false;
    }
    return inner_.Control(device, code, in, out, returned);
}

void LinkRig::Open() {
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    device.ClearLog();
}

void LinkRig::StartStream(std::uint16_t width, std::uint16_t height, CamFormat format,
                          bool compressed, std::uint16_t quality) {
    // The stream goes on last, after its settings. A failed ASSERT leaves only this function; the
    // caller carries on.
    for (auto [id, value] : {std::pair{CamPropFrameWidth, width},
                             {CamPropFrameHeight, height},
                             {CamPropWindowWidth, width},
                             {CamPropWindowHeight, height}})
        ASSERT_EQ(link.CamSetProperty(id, value, 4), CAM_OK);
    ASSERT_EQ(link.CamSetProperty(CamPropFrameFormat, format, 4), CAM_OK);
    ASSERT_EQ(link.CamSetProperty(CamPropCompressedTransfer, compressed ? 1 : 0, 4), CAM_OK);
    ASSERT_EQ(link.CamSetProperty(CamPropJpegQuality, quality, 4), CAM_OK);
    ASSERT_EQ(link.CamSetProperty(CamPropStream, 1, 4), CAM_OK);
}

}  // namespace vistaro::test
