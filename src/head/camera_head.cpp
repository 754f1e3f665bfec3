// The five head primitives and the two compound forms every head sequence is built from.
#include "head/camera_head.h"

#include "head/head_commands.h"

namespace vistaro {
namespace {

// A reply is the 16-bit word the link leaves at the start of a cleared 4-byte buffer; a read
// the link refuses (no device) leaves the buffer cleared, so the answer is 0.
std::uint16_t ReadHeadRegister(CameraLink& link, CamProp property) {
    std::uint8_t buffer[4] = {};
    std::uint32_t returned = 0;
    (void)link.CamGetProperty(property, buffer, sizeof buffer, &returned);
    return static_cast<std::uint16_t>(buffer[0] | (buffer[1] << 8));
}

}  // namespace

void CameraHead::SendCommand(std::uint16_t code) {
    (void)link_.CamSetProperty(CamPropHeadCommand, code, 4);
}

// A value worked out as a signed sum (a gain plus an offset) goes out unchanged: the link keeps
// its low 16 bits, so 250 + 10 reaches the head as 260, not as 4.
void CameraHead::SetParam(std::int32_t value) {
    (void)link_.CamSetProperty(CamPropHeadParam, value, 4);
}

void CameraHead::SetParam2(std::int32_t value) {
    (void)link_.CamSetProperty(CamPropHeadParam2, value, 4);
}

std::uint16_t CameraHead::ReadReply() { return ReadHeadRegister(link_, CamPropHeadParam); }

std::uint16_t CameraHead::ReadReply2() { return ReadHeadRegister(link_, CamPropHeadParam2); }

void CameraHead::SendCommandWith(std::uint16_t code, std::int32_t value, Millis settle) {
    // The argument always goes first: a code written before it makes the head act on whatever
    // the register still holds from the previous command.
    const HeadCommandInfo* info = FindHeadCommand(code);
    if (info != nullptr && info->argument == HeadRegister::Param2)
        SetParam2(value);
    else
        SetParam(value);
    clock_.Wait(settle);
    SendCommand(code);
}

std::uint16_t CameraHead::Query(std::uint16_t code, Millis settle) {
    SendCommand(code);
    clock_.Wait(settle);
    const HeadCommandInfo* info = FindHeadCommand(code);
    return info != nullptr && info->answer == HeadRegister::Param2 ? ReadReply2() : ReadReply();
}

}  // namespace vistaro
