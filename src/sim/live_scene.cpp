#include "sim/live_scene.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "sim/scene_picture.h"

namespace vistaro::sim {

void LiveFrame::Resize(std::uint32_t frameWidth, std::uint32_t frameHeight) {
    width = frameWidth;
    height = frameHeight;
    y.resize(std::size_t{width} * height);
    cb.resize(std::size_t{ChromaWidth()} * ChromaHeight());
    cr.resize(cb.size());
}

std::shared_ptr<LiveFrame> LiveScene::Blank(std::uint32_t width, std::uint32_t height) {
    // The spare came back from newest_ at the last Publish; a reader that took it before then
    // may still be rendering from it. Nobody can take it any more, so a count of one is final.
    std::shared_ptr<LiveFrame> frame = std::move(spare_);
    if (!frame || frame.use_count() != 1) frame = std::make_shared<LiveFrame>();
    // The reader's last release of its copy comes before this thread writes into the frame.
    std::atomic_thread_fence(std::memory_order_acquire);
    frame->Resize(width, height);
    return frame;
}

void LiveScene::Publish(std::shared_ptr<LiveFrame> frame) {
    if (!frame) return;
    const std::lock_guard lock(mutex_);
    if (!ended_.empty()) return;
    spare_ = std::exchange(newest_, std::move(frame));
    ++frames_;
}

void LiveScene::End(std::string reason) {
    if (reason.empty()) reason = "stopped";
    const std::lock_guard lock(mutex_);
    if (ended_.empty()) ended_ = std::move(reason);
}

void LiveScene::Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                       std::span<std::uint8_t> out) const {
    if (width == 0 || width % 2 != 0 || height == 0 || out.size() < std::size_t{2} * width * height)
        return;
    std::shared_ptr<const LiveFrame> frame;
    {
        const std::lock_guard lock(mutex_);
        frame = newest_;
    }
    if (!frame || frame->width == 0 || frame->height == 0) {
        std::fill_n(out.begin(), std::size_t{2} * width * height, std::uint8_t{128});
        return;
    }
    RenderPlanes(frame->width, frame->height, {frame->y.data(), frame->width, frame->height},
                 {frame->cb.data(), frame->ChromaWidth(), frame->ChromaHeight()},
                 {frame->cr.data(), frame->ChromaWidth(), frame->ChromaHeight()}, width, height,
                 view, out);
}

SceneSignal LiveScene::Signal() const {
    const std::lock_guard lock(mutex_);
    return {true, frames_, ended_};
}

}  // namespace vistaro::sim
