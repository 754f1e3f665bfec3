#include "picture_desk.h"

#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>

namespace vistaro::host {

namespace {

// JPEG quality of a captured picture: an identity photo, so little loss.
constexpr int kJpegQuality = 95;

void Complain(const std::string& message) {
    std::fprintf(stderr, "vistaro-host: %s\n", message.c_str());
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

QtMessageHandler previousHandler = nullptr;

// Qt ends the process (abort) when it cannot reach the display. That is our "cannot read the
// picture", with its own exit status rather than a crash.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (previousHandler != nullptr) previousHandler(type, context, text);
        return;
    }
    const std::string display = !Variable("DISPLAY").empty()
                                    ? "DISPLAY=" + Variable("DISPLAY")
                                    : "WAYLAND_DISPLAY=" + Variable("WAYLAND_DISPLAY");
    Complain("cannot read the picture: the display (" + display + ") cannot be opened");
    std::fflush(stderr);
    ::_exit(kExitPicture);
}

}  // namespace

QtPictureDesk::QtPictureDesk(int& argc, char** argv) : argc_(argc), argv_(argv) {}

QtPictureDesk::~QtPictureDesk() = default;

int QtPictureDesk::Open() {
    if (app_) return kExitOk;
    const bool x11 = !Variable("DISPLAY").empty();
    if (!x11 && Variable("WAYLAND_DISPLAY").empty()) {
        Complain(
            "cannot read the picture: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "the station hands it over on the clipboard of its desktop");
        return kExitPicture;
    }
    // The station runs on X11 whenever there is one, and an X11 client may read the clipboard
    // without a window of its own in focus, which Wayland does not allow.
    if (x11 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    previousHandler = qInstallMessageHandler(OnQtMessage);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    return kExitOk;
}

int QtPictureDesk::WritePicture(const std::string& file, PictureFormat format) {
    if (!app_) return kExitPicture;
    // Let the clipboard hear of its new owner before asking it for the image.
    QCoreApplication::processEvents();
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull()) {
        Complain("the station sent no picture to the clipboard (is its capture type a file?)");
        return kExitPicture;
    }
    QSaveFile out(QFile::decodeName(file.c_str()));
    if (!out.open(QIODevice::WriteOnly)) {
        Complain("cannot write " + file + ": " + out.errorString().toStdString());
        return kExitPicture;
    }
    QImageWriter writer(&out, format == PictureFormat::Png ? "png" : "jpeg");
    if (format == PictureFormat::Jpeg) writer.setQuality(kJpegQuality);
    // The writers store dotsPerMeterX/Y (PNG pHYs, JPEG JFIF density): the picture's
    // resolution travels with it.
    if (!writer.write(picture)) {
        out.cancelWriting();
        Complain("cannot write " + file + ": " + writer.errorString().toStdString());
        return kExitPicture;
    }
    if (!out.commit()) {
        Complain("cannot write " + file + ": " + out.errorString().toStdString());
        return kExitPicture;
    }
    return kExitOk;
}

}  // namespace vistaro::host
