#include "frontend/qt/key_repeat.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <memory>

#if __has_include(<xcb/xkb.h>)
#include <xcb/xcb.h>
// The C header names a member `explicit`; it is renamed while C++ reads it.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#define VISTARO_HAVE_XCB_XKB 1
#endif

namespace vistaro::qt {
namespace {

// The X server sends the two halves of an auto-repeat together; a release whose press has not
// come this long after it was a real release.
constexpr int kHoldBackMs = 15;

#ifdef VISTARO_HAVE_XCB_XKB
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Asks the server to report a held key as presses alone, on the connection Qt reads; true when
// it does so from now on.
bool RequestDetectableAutoRepeat(xcb_connection_t* connection) {
    // Qt has already enabled the keyboard extension on its connection; asking again is harmless
    // and tells us whether the server has it at all.
    const Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (use == nullptr || use->supported == 0) return false;
    constexpr std::uint32_t kFlag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, kFlag, kFlag, 0, 0, 0),
        nullptr));
    return flags != nullptr && (flags->supported & kFlag) != 0 && (flags->value & kFlag) != 0;
}
#endif

RepeatSource AskTheDesktop() {
#if defined(VISTARO_HAVE_XCB_XKB) && QT_CONFIG(xcb)
    // Only the xcb platform reads keys from the server; the offscreen one may still offer the
    // interface, without a connection.
    auto* app = qGuiApp;
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return RepeatSource::Marked;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        return RequestDetectableAutoRepeat(x11->connection()) ? RepeatSource::PressesOnly
                                                              : RepeatSource::HeldBackReleases;
    }
#endif
    return RepeatSource::Marked;
}

}  // namespace

RepeatSource SetUpKeyRepeat() {
    static const RepeatSource source = AskTheDesktop();
    return source;
}

KeyRepeat::KeyRepeat(RepeatSource source, Deliver deliver)
    : source_(source), deliver_(std::move(deliver)) {
    holdBack_.setSingleShot(true);
    holdBack_.setInterval(kHoldBackMs);
    connect(&holdBack_, &QTimer::timeout, this, [this] { Flush(); });
}

std::uint64_t KeyRepeat::Identity(const QKeyEvent& event) {
    // The server's key code names the physical key whatever Shift or Num Lock make of it; a
    // platform that gives none falls back on Qt's key and the keypad flag.
    if (event.nativeScanCode() != 0) return std::uint64_t{1} << 40 | event.nativeScanCode();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    return std::uint64_t{keypad} << 32 | static_cast<std::uint32_t>(event.key());
}

bool KeyRepeat::Key(const QKeyEvent& event, bool down) {
    const std::uint64_t id = Identity(event);
    if (pending_ != nullptr) {
        if (down && Identity(*pending_) == id && pending_->timestamp() == event.timestamp()) {
            // The release was the first half of an auto-repeat: the key never went up.
            pending_.reset();
            holdBack_.stop();
            held_.insert(id);
            return deliver_(true, event, true);
        }
        Flush();
    }
    if (!down) {
        // A release Qt recognised as half of a repeat does not let go of the key.
        if (event.isAutoRepeat()) return false;
        held_.erase(id);
        if (source_ == RepeatSource::HeldBackReleases) {
            pending_.reset(event.clone());
            holdBack_.start();
            // The focused control has it at once (a button pressed with Space is let go);
            // only the station waits to know whether it was a repeat.
            return false;
        }
        return deliver_(false, event, false);
    }
    const bool repeat = event.isAutoRepeat() || held_.contains(id);
    held_.insert(id);
    return deliver_(true, event, repeat);
}

void KeyRepeat::Reset() {
    Flush();
    held_.clear();
}

void KeyRepeat::Flush() {
    holdBack_.stop();
    if (pending_ == nullptr) return;
    const std::unique_ptr<QKeyEvent> release = std::move(pending_);
    // The desktop had its answer when the release was held back; the station's comes too late.
    deliver_(false, *release, false);
}

}  // namespace vistaro::qt
