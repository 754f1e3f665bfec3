// CKeldaDlg: the main window of the station. It owns the settings record as its m_ members and
// reaches the camera, the registry, the toolkit and time only through the ports it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_link.h"
#include "framing/face_search.h"
#include "framing/framing_bands.h"
#include "head/camera_head.h"
#include "imaging/imaging.h"
#include "imaging/still_finishing.h"
#include "platform/clock.h"
#include "platform/host_channel.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/toolkit.h"
#include "settings/settings_record.h"
#include "station/pages/adjust_pages.h"
#include "ui/dialog.h"
#include "ui/display_window.h"

namespace vistaro {

class CMyPropSheet;

// What the station core is given from outside.
struct StationPorts {
    CameraLink& link;
    Registry& registry;
    Toolkit& toolkit;
    Clock& clock;
    HostChannel* host = nullptr;  // none when the station serves no host applications
    Log* log = nullptr;           // the diagnostic log; none writes nothing
    // Where the live picture's face is looked for; none (or one that can find nothing) offers
    // no framing guides.
    FaceSearch* faces = nullptr;
};

class CKeldaDlg : public Dialog, public SettingsRecord {
public:
    explicit CKeldaDlg(const StationPorts& ports);
    ~CKeldaDlg() override;

    // Settings for m_CameraType: loaded once at start-up, saved at close and on the host's hide.
    // The close routine saves nothing before they were loaded: a close during the start-up
    // would write the built-in defaults over the operator's settings.
    void LoadSettings();
    void SaveSettings();
    bool SettingsLoaded() const { return settingsLoaded_; }
    // The folder that stands for the original platform's "C:\" in the default picture file
    // name and save folder; the program sets it to the user's pictures folder before start-up.
    // Until then the defaults name the current folder.
    void SetPicturesFolder(std::string folder) { picturesFolder_ = std::move(folder); }
    // Where the registry keeps the settings (a hive file, the system's registry), for the log.
    void SetSettingsPlace(std::string place) { settingsPlace_ = std::move(place); }
    // The files the settings are kept in (none where the system's registry keeps them): a
    // picture whose file is one of them, under any spelling, is refused as a failed save.
    void SetSettingsFiles(std::vector<std::string> files) { settingsFiles_ = std::move(files); }
    // The About box's caption, which differs by system (the program sets it); empty, as until
    // then, keeps the caption of the box's template.
    void SetAboutCaption(std::string caption) { aboutCaption_ = std::move(caption); }

    // Sets the subject-distance text and the flash class from the flash iris level, then
    // refreshes the controls.
    void UpdateSubjectDistance();

    // Set by the head identification.
    std::uint8_t m_CameraType = 0;
    int m_HeadClass = 0;
    int m_FlashClass = 0;
    std::string m_SubjectDistance;  // data-bound to the "Subject Distance" edit

    // --- main window: main_startup.cpp, main_preview.cpp, main_layout.cpp ---
    // Start-up: opens the camera, brings the head up, loads the settings, lays the window out
    // and arms the preview. A missing device or head ends the process (codes 1 and 2).
    bool OnInitDialog();
    // The close request: zoom read back, camera closed, settings saved, host told.
    void OnClose() override;
    // The system menu: its About item (command 16) shows the About box; "Framing Guides"
    // (command 32) turns the guides on or off.
    void OnSysCommand(int command);
    // Frame size, format and transfer for the camera type, then the stream is started.
    void ConfigureStream();

    // The preview: timer 1, first at 20 ms, then one-shot 25 ms re-armed after every tick.
    static constexpr int kPreviewTimer = 1;
    void OnTimer(int timerId) override;
    void StartPreview();
    void StopPreview();
    // One frame into the display bitmap, as the live picture shows it; true when the link
    // answered CAM_OK (`returned`: the bytes it brought).
    bool GrabLiveFrame(std::uint32_t& returned);
    void BuildPreviewWindow();
    void BuildStillBitmap();

    // Layout for the crop size, and the three control sets.
    void SetButtonImages();
    void LayoutWindow();
    void SetRotation(int mode);
    // The station's time, for the settings pages' waits between head and layout steps.
    Clock& StationClock() const { return clock_; }
    void ShowCaptureControls(bool normal);
    void ShowConfirmButtons();
    void OnPreviewChoice();

    CDisplayWindow m_Display;
    bool m_BuildPreview = false;

    // --- the framing guides: main_framing.cpp ---
    // Whether the station can look for faces at all: the system menu offers the guides then.
    bool OffersFramingGuides() const { return faces_ != nullptr && faces_->Available(); }
    // The guides on or off, saved at once as "FramingGuides".
    void OnFramingGuides();
    // On every preview tick while the guides are on: the last search's result to the live
    // picture, and the newest frame to the search when it is idle, at most every
    // kFaceSearchPeriod.
    void TrackFace();
    static constexpr Millis kFaceSearchPeriod{100};
    std::optional<Millis> m_LastFaceOffer;

    // --- framing by the zoom and the cut: main_framing.cpp ---
    // The subject framed on the user-interface thread, as the head's other sequences: a frame
    // grabbed, the face found, the zoom driven until chin to crown lies in its band (at most
    // kFramingZoomSteps moves, none with "Lock Zoom"), then the cut moved in the frame so that
    // the face is centred and the eye line in its band. Bounded by kFramingTime as a whole.
    // Where it cannot (no face finder, no face, the zoom at its end), the picture stays as it
    // is, and the guides and the log say why.
    struct FramingOutcome {
        bool framed = false;
        int zoomSteps = 0;
        Millis took{0};
        std::string why;                        // empty when framed
        std::optional<FramingMeasure> measure;  // the last picture's geometry, when a face was
        // One line for the log and the one-picture mode: "framed in 2 zoom steps and 769 ms;
        // chin to crown 73 %, eye line 56 %, centre 49 %", or "not framed: why in …".
        std::string Describe() const;
    };
    [[nodiscard]] FramingOutcome FrameSubject();
    static constexpr int kFramingZoomSteps = 5;
    static constexpr Millis kFramingTime{3000};
    std::optional<FramingOutcome> m_LastFraming;
    // The cut's offset in the frame in force: "XCenterOffset" and "YCenterOffset" within the
    // frame's margins while "AutoFraming" is 1, else none.
    Point CutOffset() const;
    // The live picture's cut where the crop size, the rotation and CutOffset put it.
    void PlaceCut();
    // Framing switched on for this run whatever "AutoFraming" holds, and not saved: the
    // one-picture mode's --frame.
    bool m_AutoFramingThisRun = false;
    bool AutoFramingOn() const { return m_AutoFraming != 0 || m_AutoFramingThisRun; }
    // "Auto Framing" on the Advanced page: saved at once as "AutoFraming"; the cut moves to the
    // offsets in force (or back to the middle).
    void SetAutoFraming(bool on);
    // The system menu's "Frame the Subject" and a host's command 1100.
    void OnFrameSubject() { static_cast<void>(FrameSubject()); }  // the outcome is shown and logged
    Millis m_FramingNoteUntil{0};

    // --- a camera that stops: src/ui/main_watch.cpp ---
    // After every preview grab: whether it brought a whole frame. While frames are expected
    // (not hidden by a host, no picture under review, no capture running), about a second
    // without a whole one puts "No picture from the camera" in the live picture, and its
    // return takes it away, each said once in the log. While the indication shows and the
    // device's register requests fail too, the device is looked for and opened again every
    // two seconds, and the start-up's camera part runs again.
    void WatchFrames(bool whole);
    // An intentional stop of the frames: the time without them so far is no failure.
    void RestartFrameWatch() { m_FramesLostSince.reset(); }
    // The start-up's camera part again, for a device that was lost: opened, head powered,
    // detected, the stream configured, the head's settings restored. Empty when the camera
    // runs again; otherwise why not, for the indication. Ends nothing: the station goes on.
    std::string ReconnectCamera();
    std::optional<Millis> m_FramesLostSince;  // the first grab without a whole frame since one
    Millis m_NextReconnect{0};
    bool m_HiddenByHost = false;
    Dib m_StillDib;  // the still frame, with the resolution the delivered picture carries

    // --- taking a picture: main_capture.cpp ---
    // "&CAPTURE": the head and the transfer prepared for a live or a flash picture, one frame
    // grabbed into the still bitmap, finished, then delivered at once or put up for review.
    void OnCapture();
    // One whole frame into m_StillDib, grabbed again a few times (a live picture) when one is
    // not whole; the link's status, or CAM_ERROR when no grab brought a whole frame: no bytes,
    // a compressed frame cut short or damaged, an uncompressed one whose read fell short.
    CamStatus GrabStill();
    // Finishing, then delivery or review.
    void ProcessStill();
    // "Save" and "Don't Save" of a picture under review; nothing when none is.
    void OnSave();
    void OnDontSave();
    // The colour sliders and "Default" during review.
    void OnVScroll(int id, int code, int position) override;
    void OnColorDefault();

    // How the last capture ended, for callers that take one picture and must report it.
    enum class CaptureOutcome : std::uint8_t {
        None,            // no capture has ended yet
        NoFrame,         // the camera sent no picture; nothing was delivered
        UnderReview,     // waiting for "Save" or "Don't Save"
        Delivered,       // written, or put on the clipboard
        DeliveryFailed,  // the save or the copy failed (the operator was told)
        Cancelled,       // the operator cancelled the file name
        Dropped,         // "Don't Save"
    };
    CaptureOutcome m_LastCapture = CaptureOutcome::None;
    bool UnderReview() const { return m_UnderReview; }

    // --- finishing and output: finishing.cpp and output.cpp (the work on the bitmap is
    // imaging/still_finishing.h's) ---
    // The pristine copy of the finished picture that colour corrections start from.
    using PixelCopy = vistaro::PixelCopy;
    void FinishPicture();
    void SharpenPicture();
    void CropPicture(int frameOffset);
    void FinishFlashStill();
    void ApplyColorCorrection();
    // Saves or copies m_Picture by the capture type, then frees it. The result of the save or
    // copy (1 or more: delivered), 0 when the operator cancelled the file name.
    int DeliverPicture();

    ImgBitmap m_Picture;
    std::optional<PixelCopy> m_PixelCopy;
    // When set, a file delivery writes exactly this file in place of the fixed name (or its BMP
    // sibling) and asks for no name: the one-picture mode of the program names its output.
    std::string m_DeliveryFileOverride;

    // --- the host application: main_host.cpp ---
    // Every message from a host, on the user-interface thread; the result is the reply.
    std::int64_t OnHostMessage(HostId host, std::uint32_t message, std::int64_t wParam,
                               std::int64_t lParam);
    std::int64_t OnHostRegister(HostId host, std::int64_t handle);
    std::int64_t OnHostHide(HostId host);  // `host`: the sender, for the log
    std::int64_t OnHostShow(HostId host);
    // WM_PICTUREREADY to the registered host, when there is one.
    void NotifyPictureReady();
    // Sends a notification to the registered host, forgetting a host that does not answer.
    void NotifyHost(std::uint32_t message);

    HostId m_HostWnd = kNoHost;     // the connection of the registered host application
    std::int64_t m_HostHandle = 0;  // the host's own handle, as it registered

    // --- the settings pages: pages/ ---
    // "&Adjust" (and a host's command 1044): the password gate when a password is set, then
    // the "Adjust" sheet beside the main window, or the open sheet raised.
    void OnAdjust();
    // The sheet goes left of the main window, both at its top; when there is no room there,
    // the main window moves right to make it.
    void PlaceAdjustSheet();

    // The sheet object lives as long as the main dialog, from its construction on (a host's
    // "Adjust" may come while the start-up shows a message box); its window and pages only
    // while it is open.
    std::unique_ptr<CMyPropSheet> m_pAdjustSheet;
    int m_PasswordOK = 0;  // 1 after OK with the right password in the password dialog
    // The pages the sheet opens with, in the sheet's order: the station's own
    // (kAdjustPages); tests may put others in their place.
    std::vector<std::function<std::unique_ptr<PropertyPage>(CKeldaDlg&)>> m_AdjustPageMakers;

    // --- camera head: head_*.cpp, white_balance.cpp, subject_distance.cpp ---
    // The head protocol, forwarded to head_ (head/camera_head.h): one camera-link call each;
    // no caller looks at the link's status.
    void SendHeadCommand(std::uint16_t code);
    void SetHeadParam(std::int32_t value);
    void SetHeadParam2(std::int32_t value);
    std::uint16_t ReadHeadReply();
    std::uint16_t ReadHeadReply2();
    // A command with an argument: `value` goes to the register that carries `code`'s argument,
    // then after `settle` the code follows.
    void SendHeadCommandWith(std::uint16_t code, std::int32_t value, Millis settle);
    // A query: `code` is sent, and after `settle` the register that carries its answer is read.
    std::uint16_t QueryHead(std::uint16_t code, Millis settle);

    // Start-up, restores and the moves between live view and a flash picture.
    void DetectHead();   // sets m_CameraType, m_HeadClass and the subject-distance text
    void HeadStartup();  // readiness, focus, colour, picture, flash bases, zoom position
    void RestoreLiveColor();
    void RestorePicture();
    void SetupFlashColor();
    void ResumeLive(bool forceColorRestore);
    void PresetFineStill();
    void PresetRawStill();
    void ReadZoomPositionToSettings();
    void RestoreZoomPosition();
    void SetStartupFlashClass();
    // White balance: the head's gains read back, and the one-push balance of "Auto White Adjust".
    void ReadGains();
    void AccurateWhiteBalance();

    // Keyboard (Shift, Ctrl, arrows, keypad plus and minus) and the zoom buttons, which act on
    // the cursor update that a press and the first move after the release cause.
    bool PreTranslateKey(bool down, int virtualKey, bool repeat) override;
    void OnKeyDown(int virtualKey) override;
    bool OnSetCursor(int windowId, int mouseMessage) override;

    std::int32_t m_RedFlashBase = 0;
    std::int32_t m_BlueFlashBase = 0;
    std::uint8_t m_RedGainRead = 0;
    std::uint8_t m_BlueGainRead = 0;
    int m_ShiftDown = 0;
    int m_CtrlDown = 0;
    int m_UpKeyDown = 0;
    int m_DownKeyDown = 0;
    int m_LeftKeyDown = 0;
    int m_RightKeyDown = 0;
    int m_ZoomInKeyDown = 0;
    int m_ZoomOutKeyDown = 0;
    int m_KeyRepeatCount = 0;
    int m_ZoomButtonActive = 0;
    int m_IrisManualSent = 0;

private:
    // Writes a framing switch at once, and logs it (what it switched, and a failed save).
    void SaveSwitchNow(std::string_view name, std::int32_t value, std::string_view what);
    void BindHeadControls();
    bool OnHeadKeyDown(int virtualKey);
    bool OnHeadKeyUp(int virtualKey);
    bool OnZoomKeyDown(bool zoomIn);
    void StartButtonZoom(bool zoomIn);
    bool ArrowKeyHeld() const;
    void StepFlashIrisLevel(int step);
    void PutBasicIrisUnderManualControl();
    bool IrisLocked();
    void LogGainBeyondByte(std::string_view query, std::uint16_t answer);
    void OnIris();
    void OnDarker();
    void OnFlashOff();
    void OnFlashOn();
    // --- end camera head ---

    // Taking a picture.
    void EndReview();
    void ShowCorrections();
    void StoreCorrection(int sliderId, std::int8_t value);
    bool m_Capturing = false;  // inside OnCapture: a nested capture command is ignored
    bool m_UnderReview = false;

protected:
    void DoDataExchange(DataExchange& exchange) override;

    CameraLink& link_;
    Registry& registry_;
    Clock& clock_;
    HostChannel* host_;
    Log& log_;  // the ports' log, or NullLog() when they gave none
    FaceSearch* faces_;
    CameraHead head_;  // the head protocol's primitives, over link_ and clock_
    std::string picturesFolder_;
    std::string settingsPlace_;
    std::vector<std::string> settingsFiles_;
    std::string aboutCaption_;
    // "PassWord" as the registry holds it since the load or the last save; see SaveSettings.
    std::optional<std::string> passwordInRegistry_;
    bool settingsLoaded_ = false;
};

}  // namespace vistaro
