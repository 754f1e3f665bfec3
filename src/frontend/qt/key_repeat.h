// A held key, whatever the desktop makes of it, reaches the station as one key-down followed by
// repeats and one key-up when it is let go.
//
// On X11 the server's auto-repeat sends a release and a press for every repeat. Qt marks such a
// pair as a repeat only when the press is already in its queue when it reads the release, a race
// the station loses several times a second: the lens would stop and start again. So the front
// end asks the server for detectable auto-repeat (held keys then arrive as presses alone) and
// marks a press of a key it holds down as a repeat itself. A server that refuses has the
// releases held back for a moment instead: a press of the same key at the same server time
// that follows one is a repeat, and the two are one.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class QKeyEvent;

namespace vistaro::qt {

// How repeats of a held key reach this process.
enum class RepeatSource {
    Marked,            // as events marked as repeats (Qt's own platforms but X11, the tests)
    PressesOnly,       // X11 with detectable auto-repeat: presses without releases
    HeldBackReleases,  // X11 without it: release/press pairs that Qt may not mark
};

// Once per process: on X11 asks the server for detectable auto-repeat on Qt's connection and
// says what the station can expect. Needs the QGuiApplication.
RepeatSource SetUpKeyRepeat();

// Turns one window's key events into key-downs, repeats and key-ups as the station hears them.
class KeyRepeat final : public QObject {
public:
    // `deliver(down, event, repeat)`: what the station hears; true when it took the key. A
    // release held back is delivered later, when its answer no longer reaches the desktop.
    using Deliver = std::function<bool(bool down, const QKeyEvent& event, bool repeat)>;
    KeyRepeat(RepeatSource source, Deliver deliver);

    // A key event for the window; true when it is consumed.
    bool Key(const QKeyEvent& event, bool down);
    // Whether the key of `event` is down in this window.
    bool Holds(const QKeyEvent& event) const { return held_.contains(Identity(event)); }
    // The window lost the keyboard: what it held is no longer known to be held, and a release
    // held back is delivered now.
    void Reset();

private:
    static std::uint64_t Identity(const QKeyEvent& event);
    void Flush();

    RepeatSource source_;
    Deliver deliver_;
    std::set<std::uint64_t> held_;        // the keys down in this window, by Identity
    std::unique_ptr<QKeyEvent> pending_;  // a release that may yet turn out a repeat
    QTimer holdBack_;
};

}  // namespace vistaro::qt
