// Which of Qt's platforms the station runs on, chosen before QApplication exists. Qt ends the
// process (abort) when the platform it starts cannot reach its display, before the station
// could remove its socket or say why; so the display is opened here first, and a station that
// has none to show its window on ends with a status and a reason instead. One picture needs no
// display: it falls back to Qt's offscreen platform.
//
// The choice itself is a rule on the facts (ChooseDisplay), tested alone; ProbeDisplays gathers
// the facts from the environment and the displays themselves.
#pragma once

#include <string>

namespace vistaro::qt {

struct DisplayFacts {
    std::string qtPlatform;      // QT_QPA_PLATFORM as the user set it; empty when unset
    std::string x11;             // DISPLAY; empty when unset
    std::string x11Problem;      // why DISPLAY cannot be opened; empty when it can (or is unset)
    std::string wayland;         // WAYLAND_DISPLAY; empty when unset
    std::string waylandProblem;  // why it cannot be used; empty when it can (or is unset)
};

struct DisplayChoice {
    // What QT_QPA_PLATFORM is set to; empty to leave it as it is.
    std::string platform;
    // When there is no display to show the station on: why, naming the display ("cannot open
    // the display :99 (…)"). Empty when the station can start.
    std::string problem;
};

// X11 first (placement and the topmost state need it; Wayland forbids both), then Wayland; a
// QT_QPA_PLATFORM of "xcb" or "wayland…" keeps to that one, any other is Qt's to start.
// Neither reachable: offscreen when `unattended` (one picture), else the problem.
DisplayChoice ChooseDisplay(const DisplayFacts& facts, bool unattended);

// The facts of this process: its environment, and each display that the choice may use
// opened once (and closed again).
DisplayFacts ProbeDisplays();

}  // namespace vistaro::qt
