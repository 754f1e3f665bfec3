// The head protocol as the main window's members: each forwards to the camera head object
// (head/camera_head.h), which owns the primitives over the link and the clock.
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::SendHeadCommand(std::uint16_t code) { head_.SendCommand(code); }

void CKeldaDlg::SetHeadParam(std::int32_t value) { head_.SetParam(value); }

void CKeldaDlg::SetHeadParam2(std::int32_t value) { head_.SetParam2(value); }

std::uint16_t CKeldaDlg::ReadHeadReply() { return head_.ReadReply(); }

std::uint16_t CKeldaDlg::ReadHeadReply2() { return head_.ReadReply2(); }

void CKeldaDlg::SendHeadCommandWith(std::uint16_t code, std::int32_t value, Millis settle) {
    head_.SendCommandWith(code, value, settle);
}

std::uint16_t CKeldaDlg::QueryHead(std::uint16_t code, Millis settle) {
    return head_.Query(code, settle);
}

}  // namespace vistaro
