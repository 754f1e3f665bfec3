#pragma once

namespace vistaro {

// Windows wakes sleeping threads on its timer tick, 15.6 ms unless some program asks for less,
// so Sleep(5) can take 16 ms: the head protocol's 5-20 ms waits and the 25 ms tick would all
// stretch to whole ticks. While one of these lives the tick is 1 ms (timeBeginPeriod); the
// station's clock holds one for the station's lifetime.
class TimerResolution {
public:
    TimerResolution();
    ~TimerResolution();
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

    // False when the system refused the 1 ms period; waits then keep the default tick.
    bool active() const { return active_; }

private:
    bool active_;
};

}  // namespace vistaro
