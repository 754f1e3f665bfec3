// Requests to close on Windows: console control events as the event loop and the start-up's
// waits hear them.
#include "platform/win32/console_requests.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/win32/performance_clock.h"

namespace vistaro {
namespace {

bool Signalled(Waitable waitable) {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(waitable), 0) == WAIT_OBJECT_0;
}

TEST(ConsoleCloseRequests, EachEventBecomesOneRequestWithItsName) {
    struct Case {
        DWORD event;
        const char* name;
    };
    const Case cases[] = {
        {CTRL_C_EVENT, "Ctrl+C"},
        {CTRL_BREAK_EVENT, "Ctrl+Break"},
        {CTRL_CLOSE_EVENT, "the console closed"},
        {CTRL_LOGOFF_EVENT, "logoff"},
        {CTRL_SHUTDOWN_EVENT, "shutdown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCloseRequests requests;
        ASSERT_TRUE(requests.valid());
        EXPECT_FALSE(Signalled(requests.waitable()));
        EXPECT_EQ(requests.Take(), "");
        // The events after which the system ends the process wait for the close routine: here
        // it has run already.
        requests.Served();
        // On the system's thread, as the system calls it.
        std::thread system([&] { EXPECT_TRUE(ConsoleCloseRequests::OnControlEvent(c.event)); });
        system.join();
        EXPECT_TRUE(Signalled(requests.waitable()));
        EXPECT_EQ(requests.Take(), c.name);
        EXPECT_FALSE(Signalled(requests.waitable())) << "taken once";
        EXPECT_EQ(requests.Take(), "");
    }
}

TEST(ConsoleCloseRequests, AClosedConsoleWaitsForTheCloseRoutine) {
    ConsoleCloseRequests requests;
    ASSERT_TRUE(requests.valid());
    bool returned = false;
    std::thread system([&] {
        ConsoleCloseRequests::OnControlEvent(CTRL_CLOSE_EVENT);
        returned = true;
    });
    // The event loop hears the request while the handler still holds the process open.
    ASSERT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(requests.waitable()), 5000),
              WAIT_OBJECT_0);
    EXPECT_EQ(requests.Take(), "the console closed");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "the system would end the process before the settings are saved";
    requests.Served();
    system.join();
    EXPECT_TRUE(returned);
}

TEST(ConsoleCloseRequests, WithoutARequestObjectTheEventsKeepTheirDefault) {
    EXPECT_FALSE(ConsoleCloseRequests::OnControlEvent(CTRL_C_EVENT));
    ConsoleCloseRequests requests;
    // A window's own events are not requests of this kind.
    EXPECT_FALSE(ConsoleCloseRequests::OnControlEvent(7));
    EXPECT_FALSE(Signalled(requests.waitable()));
}

// The start-up's waits hear a request too: once, and the wait still lasts as asked.
TEST(PerformanceClock, ARequestInterruptsAWaitOnceAndTheWaitGoesOn) {
    PerformanceClock clock;
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    int interrupted = 0;
    Millis interruptedAt{-1};
    clock.InterruptWaitsWhenReady(reinterpret_cast<Waitable>(event), [&] {
        ++interrupted;
        interruptedAt = clock.Now();
    });
    std::thread request([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::SetEvent(event);
    });
    const Millis before = clock.Now();
    clock.Wait(Millis(300));
    const Millis after = clock.Now();
    request.join();
    EXPECT_EQ(interrupted, 1);
    EXPECT_LT(interruptedAt - before, Millis(250)) << "heard while it waited, not after";
    EXPECT_GE(after - before, Millis(300));
    EXPECT_EQ(clock.Waited(), Millis(300));
    clock.Wait(Millis(5));  // the event stays set: heard once only
    EXPECT_EQ(interrupted, 1);
    ::CloseHandle(event);
}

}  // namespace
}  // namespace vistaro
