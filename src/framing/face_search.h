// Looking for the face off the user-interface thread. The preview ticks every 25 ms and must
// never wait for a finder that takes tens of milliseconds: a tick offers the newest live
// picture when the search is idle, and a later tick takes what was found. Only the newest
// picture matters, so nothing queues: an offer while a search runs is refused, and a result not
// yet taken is replaced by the next one.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "imaging/dib.h"
#include "platform/face_finder.h"
#include "platform/geometry.h"

namespace vistaro {

// The picture as the finder reads it.
inline FacePicture AsFacePicture(const PaintedImage& image) {
    return {image.width, image.height, image.pixels};
}

struct FaceSearchResult {
    Size picture;  // the size of the picture searched
    std::optional<FaceMarks> marks;
};

class FaceSearch {
public:
    virtual ~FaceSearch() = default;
    // Whether the finder behind it can find anything at all.
    virtual bool Available() const = 0;
    // Whether a picture is being searched now.
    virtual bool Busy() const = 0;
    // Searches `picture` unless a search runs; false when refused.
    virtual bool Offer(PaintedImage picture) = 0;
    // The result of the last search finished since the last Take, if any.
    virtual std::optional<FaceSearchResult> Take() = 0;
    // Searches `picture` on the calling thread and answers, after a search that runs meanwhile
    // has ended (a finder takes one call at a time). For sequences that need the answer before
    // their next step.
    virtual std::optional<FaceMarks> FindNow(const PaintedImage& picture) = 0;
};

// The search on the calling thread, as it offers: for tests on virtual time, and for callers
// that wait for the answer anyway (the framing sequence).
class InlineFaceSearch final : public FaceSearch {
public:
    explicit InlineFaceSearch(FaceFinder& finder) : finder_(finder) {}
    bool Available() const override { return finder_.Available(); }
    bool Busy() const override { return false; }
    bool Offer(PaintedImage picture) override;
    std::optional<FaceSearchResult> Take() override;
    std::optional<FaceMarks> FindNow(const PaintedImage& picture) override {
        return finder_.Find(AsFacePicture(picture));
    }

private:
    FaceFinder& finder_;
    std::optional<FaceSearchResult> result_;
};

// The search on a thread of its own, which lives as long as the object.
class ThreadedFaceSearch final : public FaceSearch {
public:
    explicit ThreadedFaceSearch(FaceFinder& finder);
    ~ThreadedFaceSearch() override;
    ThreadedFaceSearch(const ThreadedFaceSearch&) = delete;
    ThreadedFaceSearch& operator=(const ThreadedFaceSearch&) = delete;

    bool Available() const override { return finder_.Available(); }
    bool Busy() const override;
    bool Offer(PaintedImage picture) override;
    std::optional<FaceSearchResult> Take() override;
    std::optional<FaceMarks> FindNow(const PaintedImage& picture) override;

private:
    void Run(std::stop_token stop);

    FaceFinder& finder_;
    std::mutex finding_;  // held around every call of the finder
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<PaintedImage> pending_;  // offered, not yet searched
    bool searching_ = false;
    std::optional<FaceSearchResult> result_;
    std::jthread worker_;  // last: it starts after, and stops before, everything it uses
};

}  // namespace vistaro
