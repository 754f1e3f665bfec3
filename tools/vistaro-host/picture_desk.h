// The desktop side of `capture`: the Qt application that reads the station's picture from the
// clipboard, and the picture file it becomes. Created only for `capture`, so every other
// command runs without a display.
#pragma once

#include <memory>
#include <string>

#include "host_commands.h"

class QGuiApplication;

namespace vistaro::host {

class QtPictureDesk {
public:
    // Qt keeps references to argc and argv for the application's lifetime.
    QtPictureDesk(int& argc, char** argv);
    ~QtPictureDesk();
    QtPictureDesk(const QtPictureDesk&) = delete;
    QtPictureDesk& operator=(const QtPictureDesk&) = delete;

    // Connects to the display; kExitPicture when there is none to connect to.
    int Open();
    // Writes the clipboard's image to `file`, replacing it only once complete.
    int WritePicture(const std::string& file, PictureFormat format);

    PictureDesk Port() {
        return {[this] { return Open(); },
                [this](const std::string& file, PictureFormat format) {
                    return WritePicture(file, format);
                }};
    }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QGuiApplication> app_;
};

}  // namespace vistaro::host
