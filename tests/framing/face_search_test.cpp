// The face search off the user-interface thread: only the newest picture is searched, an offer
// while a search runs is refused, a result is taken once, and the search's thread ends with it
// even in the middle of a search.
#include "framing/face_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vistaro {
namespace {

// A finder that "finds" a face whose box is as wide as the picture, once let go.
class HeldFinder final : public FaceFinder {
public:
    std::string_view Name() const override { return "held"; }
    bool Available() const override { return true; }
    std::optional<FaceMarks> Find(const FacePicture& picture) override {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ > 0; });
        --released_;
        FaceMarks marks;
        marks.face = {0, 0, picture.width, picture.height};
        return marks;
    }
    void Release() {
        const std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void WaitUntilEntered(int times) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= times; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int released_ = 0;
};

PaintedImage PictureOf(int width, int height) {
    PaintedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    return image;
}

// Takes the result the worker will post, however long the machine makes it take.
std::optional<FaceSearchResult> AwaitResult(FaceSearch& search) {
    for (;;) {
        if (auto result = search.Take()) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ThreadedFaceSearch, OneSearchAtATimeEachResultTakenOnce) {
    HeldFinder finder;
    ThreadedFaceSearch search(finder);
    EXPECT_FALSE(search.Busy());
    ASSERT_TRUE(search.Offer(PictureOf(40, 30)));
    finder.WaitUntilEntered(1);
    EXPECT_TRUE(search.Busy());
    // A newer picture while the search runs is refused, not queued.
    EXPECT_FALSE(search.Offer(PictureOf(20, 10)));
    EXPECT_FALSE(search.Take());
    finder.Release();
    const std::optional<FaceSearchResult> result = AwaitResult(search);
    EXPECT_EQ(result->picture, (Size{40, 30}));
    ASSERT_TRUE(result->marks);
    EXPECT_EQ(result->marks->face.width, 40);
    EXPECT_FALSE(search.Take());  // taken once
    EXPECT_FALSE(search.Busy());

    ASSERT_TRUE(search.Offer(PictureOf(20, 10)));
    finder.Release();
    EXPECT_EQ(AwaitResult(search)->picture, (Size{20, 10}));
}

TEST(ThreadedFaceSearch, EndsInTheMiddleOfASearch) {
    HeldFinder finder;
    std::atomic<bool> ended{false};
    std::thread releaser;
    {
        ThreadedFaceSearch search(finder);
        ASSERT_TRUE(search.Offer(PictureOf(8, 8)));
        finder.WaitUntilEntered(1);
        // The search's end waits for the finder, which another thread lets go.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(ended.load());
            finder.Release();
        });
    }
    ended = true;
    releaser.join();
}

TEST(InlineFaceSearch, SearchesAsItIsOffered) {
    HeldFinder finder;
    finder.Release();
    InlineFaceSearch search(finder);
    EXPECT_FALSE(search.Busy());
    EXPECT_TRUE(search.Offer(PictureOf(6, 4)));
    EXPECT_EQ(search.Take()->picture, (Size{6, 4}));
    EXPECT_FALSE(search.Take());
}

}  // namespace
}  // namespace vistaro
