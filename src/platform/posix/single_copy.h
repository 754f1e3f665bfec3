// One station per user: a station that starts while another runs closes the running one and
// takes its place, as the original did with its window search and WM_CLOSE.
//
// The running station answers WM_CLOSE only after its whole close routine (zoom read back,
// camera link closed, settings saved, host told), so by the time the reply comes its settings
// are on disk and the camera is free. The caller then asks the driver to restart (the core's
// WriteRestartFlag) and this copy binds the socket once the old one has let it go.
#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/posix/station_socket.h"

namespace vistaro {

struct SingleCopyOptions {
    // A live station on the path is left running and named rather than closed (the one-picture
    // mode, which must never close the operator's station).
    bool leave_running = false;
    // How long the running copy may take over its close routine. Generous: it saves settings
    // and waits on the camera head, and its host has seconds of its own to answer.
    Millis close_timeout{60000};
    // While the running copy closes, the wait is reported this often (the first report after
    // this long), so a slow close does not look like a hang.
    Millis report_every{2000};
    // How long to keep trying to bind while the closed copy is still on its way out.
    Millis bind_retry_for{10000};
    Millis bind_retry_interval{50};
    // Progress reports; by default standard error, prefixed "vistaro: ".
    SocketReportSink report;
    // For the socket this copy then serves.
    StationSocketOptions socket;
};

enum class CloseStatus : std::uint8_t {
    NotRunning,  // nobody answers on the path (any more)
    Closed,      // the running copy answered, or went away without answering
    TimedOut,    // it did not answer within the close timeout: it still runs
    Failed,      // it could not be asked; the error says why
};

struct CloseResult {
    CloseStatus status = CloseStatus::Failed;
    std::string error;  // for TimedOut and Failed
};

// Sends WM_CLOSE (wParam 0, lParam 0) to the station running on `path` and waits for its
// reply, reporting the wait while it lasts.
CloseResult CloseRunningStation(const std::string& path, const SingleCopyOptions& options);

struct SingleCopyResult {
    ListenResult listen;
    bool closed_running_copy = false;  // a running station was closed (after_close was called)
    // A station runs on the path and would not close (or could not be asked, or still holds
    // the path after its close): this copy must not start. Otherwise a Failed listen leaves
    // the camera free, and the caller may go on without host messages.
    bool running_copy_stays = false;
    // With leave_running: a live station holds the path and was sent nothing; this copy must
    // not start. `running_copy` names it: "the station running on PATH (process N)".
    bool running_copy_left = false;
    std::string running_copy;
};

// The station's start on `path`: listens; when a live station holds the path, closes it, calls
// `after_close` (where the caller writes the restart flag) and listens once the old one has
// gone. A running copy that does not close in time is left running and the result is Failed
// with running_copy_stays: two stations must never drive one camera. With leave_running a live
// station is only named: the result is Failed with running_copy_left.
SingleCopyResult ListenAsOnlyCopy(const std::string& path, const std::function<void()>& after_close,
                                  SingleCopyOptions options = {});

}  // namespace vistaro
