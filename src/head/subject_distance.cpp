// Placeholder until the subject distance table lands.
#include "ui/kelda_dlg.h"

namespace vistaro {
void CKeldaDlg::UpdateSubjectDistance() { UpdateData(false); }
}  // namespace vistaro
