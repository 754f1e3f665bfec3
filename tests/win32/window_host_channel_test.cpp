// Host applications by window messages, on real windows of the system: message-only windows,
// so no display is needed. A host is a window on a thread of its own, as it is in a process of
// its own in the field.
#include "platform/win32/window_host_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/windows_api.h"

namespace vistaro {
namespace {

using namespace std::chrono_literals;

// Checks how a registration's wParam becomes a host id, which messages Route passes to the
// handler, and what Send reports for hosts that answer, have gone or hang. TestWindow puts a
// function in front of the default window procedure, and HostThread runs such a window on its own
// thread, so that Send has to cross threads. The last test joins both directions: the host sends
// to the station's window while the station waits in Send, and those messages reach the handler
// only through HandleKept.
struct RegistrationCase {
    std::uint64_t wParam;
    std::uint64_t host;
};

TEST(WindowHostChannel, AHostIsItsWindowFromTheLow32BitsOfWParamSignExtended) {
    // Bit 31 decides the upper half: 0x80001234 has it set and gains FFFFFFFF above, while
    // 0x00123456 has it clear and gets zeros, whatever stood there before.
    const RegistrationCase cases[] = {
        {0x0000000000123456u, 0x0000000000123456u},
        // A 32-bit host's handle with garbage above it, and one with its top bit set.
        {0xDEADBEEF00123456u, 0x0000000000123456u},
        {0x0000000080001234u, 0xFFFFFFFF80001234u},
        {0xFFFFFFFF80001234u, 0xFFFFFFFF80001234u},
        {0, 0},
    };
    for (const RegistrationCase& c : cases)
        EXPECT_EQ(static_cast<std::uint64_t>(HostOfRegistration(c.wParam)), c.host) << c.wParam;
}

struct Heard {
    HostId host;
    std::uint32_t message;
    std::int64_t wParam;
};

TEST(WindowHostChannel, TakesTheHostMessagesAndLeavesTheWindowItsOwn) {
    WindowHostChannel channel;
    std::vector<Heard> heard;
    // Only a registration is answered with 5, so the results below show that Route returns the
    // handler's own answer and not a fixed value.
    channel.SetHandler([&](HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t) {
        heard.push_back({host, message, wParam});
        return message == WM_HOSTREGISTER ? 5 : 0;
    });
    // A filled optional means the channel took the message, and its value is the answer, even when
    // that is 0. An empty one leaves the message to the window.
    EXPECT_EQ(channel.Route({WM_HOSTREGISTER, 0x4242, 0}), std::optional<std::int64_t>(5));
    EXPECT_EQ(channel.Route({WM_HOSTHIDE, 0, 0}), std::optional<std::int64_t>(0));
    EXPECT_EQ(channel.Route({WM_HOSTSHOW, 0, 0}), std::optional<std::int64_t>(0));
    EXPECT_EQ(channel.Route({WM_COMMAND, 1023, 0}), std::optional<std::int64_t>(0));
    EXPECT_EQ(channel.Route({WM_CLOSE, 0, 0}), std::optional<std::int64_t>(0));
    // A click of the station's own control names the control's window: the window's business.
    EXPECT_FALSE(channel.Route({WM_COMMAND, 1023, 0x1234}).has_value());
    EXPECT_FALSE(channel.Route({WM_PAINT, 0, 0}).has_value());
    EXPECT_FALSE(channel.Route({WM_PICTUREREADY, 0, 0}).has_value());
    // Five messages were taken and three left alone, so a count of five also proves that the
    // handler never saw the refused ones.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(static_cast<std::uint64_t>(heard[0].host), 0x4242u);
    EXPECT_EQ(heard[0].message, WM_HOSTREGISTER);
    EXPECT_EQ(heard[1].host, kNoHost);
    EXPECT_EQ(heard[3].message, WM_COMMAND);
    EXPECT_EQ(heard[3].wParam, 1023);
    EXPECT_EQ(heard[4].message, WM_CLOSE);
}

// A message-only window whose procedure is a function of the test's.
class TestWindow {
public:
    using Procedure = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;
    // The static initializer runs once even when windows are made on several threads at the same
    // time. The procedure is stored before the window exists, because CreateWindowExW already
    // sends messages to it.
    explicit TestWindow(Procedure procedure) : procedure_(std::move(procedure)) {
        static const ATOM kClass = [] {
            WNDCLASSEXW type{};
            type.cbSize = sizeof type;
            type.lpfnWndProc = &TestWindow::Proc;
            type.hInstance = ::GetModuleHandleW(nullptr);
            type.lpszClassName = L"VistaroHostChannelTest";
            return ::RegisterClassExW(&type);
        }();
        (void)kClass;  // registered once per process; the class name is what counts
        // The last argument hands this object to Proc by way of WM_NCCREATE. The window belongs to
        // the calling thread, which is the one that must dispatch its messages.
        window_ = ::CreateWindowExW(0, L"VistaroHostChannelTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
    }
    // Windows lets only the creating thread destroy a window, so this object must die on the
    // thread that made it. Messages sent during the destruction still find procedure_ alive, since
    // members go after this body.
    ~TestWindow() {
        if (window_ != nullptr) ::DestroyWindow(window_);
    }
    HWND hwnd() const { return window_; }
    HostId host() const { return static_cast<HostId>(reinterpret_cast<std::uintptr_t>(window_)); }
    void Destroy() {
        ::DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The pointer is stored at the first message that carries it. A message arriving earlier
        // finds null below and gets the default handling.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && self->procedure_) {
            // An empty answer falls through to DefWindowProcW. WM_NCCREATE needs that when the
            // function does not handle it, or the creation of the window would fail.
            if (const std::optional<LRESULT> answer = self->procedure_(message, wParam, lParam))
                return *answer;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    Procedure procedure_;
    HWND window_ = nullptr;
};

// A host on a thread of its own: its window and its message loop, until stopped.
class HostThread {
public:
    // Returns only once the window exists, so host() is valid from then on. The window is created
    // inside the thread because its messages go to the thread that made it.
    explicit HostThread(TestWindow::Procedure procedure, bool pumps = true) {
        std::atomic<bool> made{false};
        thread_ = std::thread([&, procedure = std::move(procedure), pumps] {
            TestWindow window(procedure);
            host_ = window.host();
            threadId_ = ::GetCurrentThreadId();
            // Set last: the atomic store publishes host_ and threadId_, which are plain members,
            // to the waiting constructor.
            made = true;
            if (!pumps) {  // a host that hangs: it never looks at its messages
                while (!stop_) std::this_thread::sleep_for(10ms);
                return;
            }
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        });
        while (!made) std::this_thread::sleep_for(1ms);
    }
    ~HostThread() {
        // Both ways of stopping are used, as either kind of host may be running: the flag ends the
        // sleeping loop, and WM_QUIT makes GetMessageW return 0.
        stop_ = true;
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        // The window is a local of the thread's function, so it has been destroyed by the time the
        // join returns. The test of a host that has gone relies on this.
        thread_.join();
    }
    HostId host() const { return host_; }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    HostId host_ = kNoHost;
    DWORD threadId_ = 0;
};

TEST(WindowHostChannel, ANotificationIsTheHostsAnswerOrGoneOrTimedOut) {
    WindowHostChannel channel;
    {
        HostThread answering([](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_PICTUREREADY) return 7;
            return std::nullopt;
        });
        const HostReply reply =
            channel.Send(answering.host(), WM_PICTUREREADY, 0, 0, kHostReplyTimeout);
        EXPECT_EQ(reply.status, HostSendStatus::Replied);
        EXPECT_EQ(reply.result, 7);
    }
    // The host's window has gone with its thread.
    HostId gone = kNoHost;
    {
        HostThread leaving([](UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); });
        gone = leaving.host();
    }
    // The id was a real window's until the block above ended. The next check sends to no host at
    // all and expects the same status.
    EXPECT_EQ(channel.Send(gone, WM_STATIONCLOSED, 0, 0, kHostReplyTimeout).status,
              HostSendStatus::Gone);
    EXPECT_EQ(channel.Send(kNoHost, WM_STATIONCLOSED, 0, 0, kHostReplyTimeout).status,
              HostSendStatus::Gone);

    // The window exists but its thread never fetches messages, so a send from another thread can
    // only wait until its time runs out.
    HostThread hanging([](UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); }, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.Send(hanging.host(), WM_PICTUREREADY, 0, 0, Millis{300}).status,
              HostSendStatus::TimedOut);
    // The limit is 300 ms; the check allows 50 ms less for coarse timing. It sets no upper bound,
    // so a slow machine does not fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

TEST(WindowHostChannel, AHostThatSendsFromItsNotificationIsAnsweredAtOnceAndHeardAfter) {
    WindowHostChannel channel;
    std::vector<std::uint32_t> heard;
    bool sending = false;
    std::vector<bool> heardWhileSending;
    // Notes for each message whether the station was still inside Send, which tells a handler run
    // in the middle of it from one run later.
    channel.SetHandler([&](HostId, std::uint32_t message, std::int64_t, std::int64_t) {
        heard.push_back(message);
        heardWhileSending.push_back(sending);
        return 0;
    });
    // The station's window hands its messages to the channel, as the station window does.
    TestWindow station([&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // This thread has no message loop, so the host's messages arrive here while Send waits for
        // the reply.
        if (const std::optional<std::int64_t> answer =
                channel.Route({message, wParam, static_cast<std::int64_t>(lParam)}))
            return static_cast<LRESULT>(*answer);
        return std::nullopt;
    });
    ASSERT_NE(station.hwnd(), nullptr);
    std::atomic<int> answers{0};
    // Starts at -1 so that the zeros expected later can only come from the two SendMessageW calls.
    std::vector<LRESULT> results(2, -1);
    // Declared last and so destroyed first: its thread is joined before the station window and the
    // variables it refers to go away.
    HostThread host([&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PICTUREREADY) return std::nullopt;
        // From inside its notification handler: a capture and a hide, each answered at once.
        results[0] = ::SendMessageW(station.hwnd(), WM_COMMAND, 1023, 0);
        results[1] = ::SendMessageW(station.hwnd(), WM_HOSTHIDE, 0, 0);
        ++answers;
        return 1;
    });

    sending = true;
    const HostReply reply = channel.Send(host.host(), WM_PICTUREREADY, 0, 0, kHostReplyTimeout);
    sending = false;
    EXPECT_EQ(reply.status, HostSendStatus::Replied);
    EXPECT_EQ(answers.load(), 1);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    // The host already has both answers, yet the handler has not run: the channel answered 0 by
    // itself and kept the messages.
    EXPECT_TRUE(heard.empty()) << "a handler ran inside the station's send";
    // A timeout of zero only polls. The handle is signalled while messages are kept, so a loop can
    // wait on it to learn when to call HandleKept.
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(channel.kept()), 0), WAIT_OBJECT_0);

    channel.HandleKept();
    // The messages come out in the order they were sent, and the flags show both were handled
    // after Send had returned.
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{WM_COMMAND, WM_HOSTHIDE}));
    EXPECT_EQ(heardWhileSending, (std::vector<bool>{false, false}));
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(channel.kept()), 0), WAIT_TIMEOUT);
}

}  // namespace
}  // namespace vistaro
