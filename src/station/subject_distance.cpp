#include "head/subject_distance.h"

#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::UpdateSubjectDistance() {
    // A dialog whose camera type was never settled has no head to describe; it still gets its
    // controls refreshed, as every caller expects.
    if (m_CameraType == 0 || m_CameraType == 1) {
        if (const std::optional<SubjectDistance> distance = SubjectDistanceFor(m_FlashIrisLevel)) {
            m_SubjectDistance = distance->text;
            m_FlashClass = distance->flashClass;
        }
    }
    UpdateData(false);
}

}  // namespace vistaro
