// The Qt application of a front-end test program: one for the whole program, on Qt's offscreen
// platform whatever display there is, made by the first test that needs it.
#pragma once

#include <QApplication>

namespace vistaro::test {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "vistaro_frontend_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);  // lives until the process ends, as a program's does
}

}  // namespace vistaro::test
