// The camera head as an object: the protocol's primitives over the camera link, with the
// station's clock for the pauses between an argument, its command and an answer. Every head
// sequence of the station is built from these seven.
#pragma once

#include <cstdint>

#include "camera/camera_link.h"
#include "platform/clock.h"

namespace vistaro {

class CameraHead {
public:
    CameraHead(CameraLink& link, Clock& clock) : link_(link), clock_(clock) {}

    // One camera-link call each; no caller looks at the link's status. A read the link
    // refuses (no device) answers 0.
    void SendCommand(std::uint16_t code);
    void SetParam(std::int32_t value);
    void SetParam2(std::int32_t value);
    std::uint16_t ReadReply();
    std::uint16_t ReadReply2();
    // A command with an argument: `value` goes to the register that carries `code`'s argument,
    // then after `settle` the code follows.
    void SendCommandWith(std::uint16_t code, std::int32_t value, Millis settle);
    // A query: `code` is sent, and after `settle` the register that carries its answer is read.
    std::uint16_t Query(std::uint16_t code, Millis settle);

private:
    CameraLink& link_;
    Clock& clock_;
};

}  // namespace vistaro
