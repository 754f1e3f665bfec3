#include "app/unattended_toolkit.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/box_caption.h"

namespace vistaro::app {
namespace {

// The button a box answers with when nobody presses one: its first, the one Enter presses.
struct DefaultAnswer {
    MbButtons buttons;
    int answer;
};
constexpr std::array kDefaultAnswers{
    DefaultAnswer{MbButtons::Ok, IDOK},
    DefaultAnswer{MbButtons::OkCancel, IDOK},
    DefaultAnswer{MbButtons::YesNo, IDYES},
    DefaultAnswer{MbButtons::YesNoCancel, IDYES},
    DefaultAnswer{MbButtons::RetryCancel, IDRETRY},
};

// One row per set of buttons, in the enumeration's order, so that a row is found by index.
constexpr bool RowsInButtonsOrder() {
    for (std::size_t i = 0; i < kDefaultAnswers.size(); ++i)
        if (static_cast<std::size_t>(kDefaultAnswers[i].buttons) != i) return false;
    return true;
}
static_assert(RowsInButtonsOrder());
static_assert(kDefaultAnswers.size() == static_cast<std::size_t>(MbButtons::RetryCancel) + 1);

}  // namespace

int UnattendedToolkit::MessageBox(Dialog*, std::string_view text, std::string_view caption,
                                  MbButtons buttons, MbIcon) {
    std::string line(BoxCaption(caption));
    line += ": ";
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    line += '\n';
    // The whole line in one call, so that the log's warnings, which go to standard error too,
    // never land inside it. A failed write changes nothing: the answer stands either way.
    std::fwrite(line.data(), 1, line.size(), stderr);
    return kDefaultAnswers[static_cast<std::size_t>(buttons)].answer;
}

void UnattendedToolkit::ExitProcess(int code) {
    desktop_.ExitProcess(code);
    // The compiler cannot see through the call that the desktop's never returns.
    std::_Exit(code);
}

}  // namespace vistaro::app
