// A scene that shows the newest frame of a live source (a camera, a stream, a test pattern).
//
// The source delivers frames on a thread of its own, at its own rate; the simulated device
// reads the scene on the station's user-interface thread 40 times a second. The newest frame
// is handed over under a lock held only to swap a pointer: the source never waits for the
// station's tick, and the tick never waits for a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/scene.h"

namespace vistaro::sim {

// One frame of a live source: full-range BT.601 luma at the frame's size and its two chroma
// planes at half its width and height, rounded up (4:2:0), rows without padding.
struct LiveFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> y, cb, cr;

    std::uint32_t ChromaWidth() const { return (width + 1) / 2; }
    std::uint32_t ChromaHeight() const { return (height + 1) / 2; }
    // Sizes the planes for width x height (their contents are then undefined).
    void Resize(std::uint32_t frameWidth, std::uint32_t frameHeight);
};

class LiveScene final : public Scene {
public:
    // --- the source's side: one thread at a time ---
    // A frame to fill and publish, sized width x height: the one the scene showed before the
    // newest, when nobody reads it any more, so that a steady stream allocates nothing.
    std::shared_ptr<LiveFrame> Blank(std::uint32_t width, std::uint32_t height);
    // `frame` is the newest from now on. A frame after End is dropped.
    void Publish(std::shared_ptr<LiveFrame> frame);
    // The source has stopped for good (it could not be started, reached its end, or failed);
    // the first reason stays. The last frame is kept for the metering, never shown as new.
    void End(std::string reason);

    // --- the simulated camera's side ---
    // The newest frame as Scene::Render describes it; before the first frame, mid-grey, so that
    // a head metering a source that has shown nothing yet stays neutral.
    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override;
    SceneSignal Signal() const override;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<LiveFrame> newest_;  // under mutex_
    std::uint64_t frames_ = 0;           // under mutex_
    std::string ended_;                  // under mutex_
    std::shared_ptr<LiveFrame> spare_;   // the source's alone
};

}  // namespace vistaro::sim
