// Single copy by the station's window, on real top-level windows of a desktop (Wine on a private
// Xvfb): a window captioned "Vistaro" stands for a running station that closes when asked, or
// that does not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/window_host_channel.h"
#include "platform/win32/windows_api.h"

namespace vistaro {
namespace {

using namespace std::chrono_literals;

// A top-level window captioned "Vistaro" on a thread of its own, as another station's window.
class RunningStation {
public:
    // Returns once the window exists and is shown. The wait on made_ comes last because a test may
    // look for the window or read window_ as soon as this constructor is done.
    RunningStation(bool closes, bool minimised) {
        // Creation and message loop share one thread because Windows delivers a window's messages
        // to the thread that created it. The test's own thread is inside TakeOverByWindow
        // meanwhile and pumps nothing.
        thread_ = std::thread([this, closes, minimised] {
            static const ATOM kClass = [] {
                WNDCLASSEXW type{};
                type.cbSize = sizeof type;
                type.lpfnWndProc = &RunningStation::Proc;
                type.hInstance = ::GetModuleHandleW(nullptr);
                type.lpszClassName = L"VistaroTakeOverTest";
                return ::RegisterClassExW(&type);
            }();
            (void)kClass;  // registered once per process; the class name is what counts
            closes_ = closes;
            // Passing this as the last argument is how Proc finds its object: it comes back as
            // lpCreateParams in WM_NCCREATE.
            window_ = ::CreateWindowExW(0, L"VistaroTakeOverTest", L"Vistaro", WS_OVERLAPPEDWINDOW,
                                        10, 10, 200, 100, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), this);
            ::ShowWindow(window_, minimised ? SW_SHOWMINIMIZED : SW_SHOW);
            // Set after window_ and closes_ are written. The atomic store makes those plain
            // members visible to the thread that sees made_ turn true.
            made_ = true;
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        });
        while (!made_) std::this_thread::sleep_for(1ms);
    }
    // A window that was closed has already ended the loop through WM_DESTROY. One that still
    // stands gets WM_APP instead, since DestroyWindow works only from the thread that made the
    // window. The join must finish before the members go, as the thread uses them.
    ~RunningStation() {
        if (::IsWindow(window_)) ::PostMessageW(window_, WM_APP, 0, 0);  // ends its loop
        thread_.join();
    }
    HWND window() const { return window_; }
    bool restoredBeforeClose() const { return restored_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Null for messages that arrive ahead of WM_NCCREATE, which then take the default handling
        // below.
        auto* self = reinterpret_cast<RunningStation*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if (message == WM_CLOSE) {
                // Recorded as the request arrives, before DestroyWindow, because afterwards there
                // is no window left to ask.
                self->restored_ = !::IsIconic(window);
                if (self->closes_) ::DestroyWindow(window);
                return 0;  // one that stays ignores the request
            }
            // WM_APP ends the loop with the window still standing; Windows destroys it when its
            // thread exits.
            if (message == WM_DESTROY || message == WM_APP) ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    std::thread thread_;
    std::atomic<bool> made_{false};
    HWND window_ = nullptr;
    bool closes_ = true;
    std::atomic<bool> restored_{false};
};

TEST(TakeOverByWindow, NoStationRunningMakesThisOneTheStationHostsReach) {
    // The search goes by caption alone, so a real station on the desktop would make the result
    // something other than Only.
    if (::FindWindowW(nullptr, L"Vistaro") != nullptr) GTEST_SKIP() << "a station runs";
    bool asked = false;
    const TakeOverResult result = TakeOverByWindow(
        RunningCopy::Close, [&] { asked = true; }, Millis{2000});
    EXPECT_EQ(result.status, TakeOverResult::Status::Only);
    EXPECT_NE(result.hosts, nullptr);
    EXPECT_FALSE(asked);
}

TEST(TakeOverByWindow, ARunningStationIsRestoredClosedAndTheDriverAskedToRestart) {
    RunningStation running(/*closes=*/true, /*minimised=*/true);
    bool asked = false;
    const TakeOverResult result = TakeOverByWindow(
        RunningCopy::Close, [&] { asked = true; }, Millis{10000});
    EXPECT_EQ(result.status, TakeOverResult::Status::ClosedOther);
    EXPECT_TRUE(running.restoredBeforeClose());
    EXPECT_FALSE(::IsWindow(running.window()));
    EXPECT_TRUE(asked);
    EXPECT_NE(result.hosts, nullptr);
}

TEST(TakeOverByWindow, AStationThatWouldNotCloseKeepsThisOneFromStarting) {
    RunningStation running(/*closes=*/false, /*minimised=*/false);
    bool asked = false;
    const auto start = std::chrono::steady_clock::now();
    const TakeOverResult result = TakeOverByWindow(
        RunningCopy::Close, [&] { asked = true; }, Millis{800});
    // The lower bound shows that the call waited for the window rather than giving up at once; 700
    // ms against a limit of 800 leaves slack for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);
    EXPECT_EQ(result.status, TakeOverResult::Status::OtherStays);
    EXPECT_EQ(result.detail, "a station already running would not close");
    EXPECT_EQ(result.hosts, nullptr);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(::IsWindow(running.window()));
}

TEST(TakeOverByWindow, ARunningStationLeftRunningIsNamedAndSentNothing) {
    RunningStation running(/*closes=*/true, /*minimised=*/true);
    bool asked = false;
    const TakeOverResult result = TakeOverByWindow(
        RunningCopy::Leave, [&] { asked = true; }, Millis{2000});
    EXPECT_EQ(result.status, TakeOverResult::Status::OtherRuns);
    EXPECT_EQ(result.detail, "the station running as the window \"Vistaro\" (process " +
                                 std::to_string(::GetCurrentProcessId()) + ")");
    EXPECT_EQ(result.hosts, nullptr);
    EXPECT_FALSE(asked);
    // The window was made with closes=true, so a WM_CLOSE that reached it would have destroyed it.
    // Its survival shows that no close was handled.
    EXPECT_TRUE(::IsWindow(running.window()));
    EXPECT_TRUE(::IsIconic(running.window())) << "not even restored";
}

}  // namespace
}  // namespace vistaro
