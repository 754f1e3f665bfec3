// The "none" adapter of the face finder: for a build without a face-finding library, or a
// system where its data files are missing. It finds nothing and says it cannot.
#pragma once

#include <optional>
#include <string_view>

#include "platform/face_finder.h"

namespace vistaro::face {

class NoFaceFinder final : public FaceFinder {
public:
    std::string_view Name() const override { return "none"; }
    bool Available() const override { return false; }
    std::optional<FaceMarks> Find(const FacePicture&) override { return std::nullopt; }
};

}  // namespace vistaro::face
