// The framing guides: the system menu's switch, and the face search fed from the live picture.
// The search runs off the user-interface thread (FaceSearch); the preview tick only hands it the
// newest picture when it is idle and takes what it found, so a tick never waits for it.
#include <string>

#include "resources/main_dialog.h"
#include "settings/framing_switches.h"
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::OnFramingGuides() {
    if (!OffersFramingGuides()) return;
    m_FramingGuides = m_FramingGuides != 0 ? 0 : 1;
    if (m_FramingGuides == 0) {
        m_Display.m_Guides.reset();
        // A result of the search still running belongs to the guides just turned off.
        static_cast<void>(faces_->Take());  // dropped: nobody shows it
    }
    m_LastFaceOffer.reset();
    InvalidateControl(IDC_PREVIEW_WINDOW);
    // Saved at once: a switch the operator turned is never lost to a station that ends badly.
    const RegStatus saved = SaveFramingSwitch(registry_, m_CameraType, "FramingGuides",
                                              m_FramingGuides);
    LogIf(log_, saved == RegStatus::Ok ? LogLevel::Info : LogLevel::Warning, "framing guides",
          [&] {
              return std::string(m_FramingGuides != 0 ? "on" : "off") +
                     (saved == RegStatus::Ok ? "" : std::string(", not saved: ") + ToString(saved));
          });
}

void CKeldaDlg::TrackFace() {
    if (m_FramingGuides == 0 || !OffersFramingGuides()) return;
    if (std::optional<FaceSearchResult> found = faces_->Take())
        m_Display.m_Guides = FramingGuides::Of(found->picture, found->marks);
    // Only a live picture that shows the subject now is worth a search.
    if (m_UnderReview || m_Capturing || m_Display.m_NoPicture || m_Display.m_FramesShown == 0)
        return;
    const Millis now = clock_.Now();
    if (m_LastFaceOffer && now - *m_LastFaceOffer < kFaceSearchPeriod) return;
    if (faces_->Busy()) return;
    PaintedImage picture;
    if (!m_Display.PaintFrame(picture)) return;
    if (faces_->Offer(std::move(picture))) m_LastFaceOffer = now;
}

}  // namespace vistaro
