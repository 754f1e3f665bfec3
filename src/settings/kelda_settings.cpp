// Placeholder until the settings load and save land.
#include "ui/kelda_dlg.h"

namespace vistaro {
void CKeldaDlg::LoadSettings() {}
void CKeldaDlg::SaveSettings() {}
}  // namespace vistaro
