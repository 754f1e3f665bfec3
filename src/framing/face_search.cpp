/*
 * Runs the face finder inside Offer or on a worker thread. In the threaded form mutex_ guards
 * pending_, searching_ and result_, and finding_ keeps Run and FindNow from calling the finder
 * together. Run never holds both locks, so Offer, Busy and Take do not wait for a search.
 */
#include "framing/face_search.h"

#include <utility>

namespace vistaro {

bool InlineFaceSearch::Offer(PaintedImage picture) {
    result_ =
        FaceSearchResult{{picture.width, picture.height}, finder_.Find(AsFacePicture(picture))};
    return true;
}

std::optional<FaceSearchResult> InlineFaceSearch::Take() { return std::exchange(result_, {}); }

ThreadedFaceSearch::ThreadedFaceSearch(FaceFinder& finder)
    : finder_(finder), worker_([this](std::stop_token stop) { Run(stop); }) {}

ThreadedFaceSearch::~ThreadedFaceSearch() {
    // The worker finishes the search it is in (a finder cannot be interrupted) and stops.
    worker_.request_stop();
    wake_.notify_all();
}

bool ThreadedFaceSearch::Busy() const {
    const std::lock_guard lock(mutex_);
    return searching_ || pending_.has_value();
}

bool ThreadedFaceSearch::Offer(PaintedImage picture) {
    {
        const std::lock_guard lock(mutex_);
        if (searching_ || pending_) return false;
        pending_ = std::move(picture);
    }
    wake_.notify_one();
    return true;
}

std::optional<FaceSearchResult> ThreadedFaceSearch::Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(result_, {});
}

std::optional<FaceMarks> ThreadedFaceSearch::FindNow(const PaintedImage& picture) {
    const std::lock_guard finding(finding_);
    return finder_.Find(AsFacePicture(picture));
}

void ThreadedFaceSearch::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The wait returns the predicate's value, so a picture still pending when the stop is
    // requested is searched before the loop ends.
    while (wake_.wait(lock, stop, [this] { return pending_.has_value(); })) {
        PaintedImage picture = std::move(*pending_);
        pending_.reset();
        // Set before unlocking: pending_ is already empty, so only this flag makes Offer refuse
        // during the search.
        searching_ = true;
        lock.unlock();
        FaceSearchResult found{{picture.width, picture.height}, {}};
        {
            const std::lock_guard finding(finding_);
            found.marks = finder_.Find(AsFacePicture(picture));
        }
        lock.lock();
        searching_ = false;
        result_ = std::move(found);
    }
}

}  // namespace vistaro
