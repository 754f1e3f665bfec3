// The simulated camera's painted subject stands at a known place in the scene, so a finder that
// reads the simulated head's magnification and the station's cut knows where its eyes, chin and
// crown lie in the live picture. Tests of the framing use it as the finder whose answers are
// exact, and as the truth the real finder's framing is held against.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/face_finder.h"
#include "sim/sim_device.h"
#include "support/station_harness.h"

namespace vistaro::test {

enum class Mount { Upright, Side };

// A finder that answers where the painted subject's marks are: a face whose eyes or chin leave
// the picture is not found, as a detector would not find it; a crown above the top is seen at
// the top row.
class SubjectTruthFinder final : public FaceFinder {
public:
    explicit SubjectTruthFinder(Mount mount) : mount_(mount) {}
    void Watch(StationHarness& h) { h_ = &h; }
    std::string_view Name() const override { return "truth"; }
    bool Available() const override { return true; }
    std::optional<FaceMarks> Find(const FacePicture& picture) override;
    // The marks in the station's live picture now.
    std::optional<FaceMarks> Now();

    bool present = true;  // false: an empty scene
    int calls = 0;

private:
    Mount mount_;
    StationHarness* h_ = nullptr;
};

// The simulator's options for the mount: the painted subject, turned for a camera on its side.
sim::SimOptions OptionsFor(Mount mount);

// The framing's steps in the harness's log since line `from`, for a failure's message.
std::string FramingTrace(const StationHarness& h, std::size_t from);

}  // namespace vistaro::test
