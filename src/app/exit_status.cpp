/*
 * Builds the exit status sentence of --help from the rows of kExitStatuses, then wraps it to the
 * given width.
 */
#include "app/exit_status.h"

namespace vistaro::app {

std::string ExitStatusHelp(std::size_t width) {
    std::string words = "Exit status:";
    for (std::size_t i = 0; i < kExitStatuses.size(); ++i) {
        words += " " + std::to_string(Code(kExitStatuses[i].status)) + " ";
        words += kExitStatuses[i].meaning;
        words += i + 1 < kExitStatuses.size() ? ";" : ".";
    }
    // Greedy wrapping at spaces.
    std::string text;
    std::size_t lineStart = 0;
    std::size_t lastSpace = std::string::npos;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ' ') lastSpace = i;
        // Breaks at the last space once a character falls beyond the width, so a line holds at
        // most width characters; a longer word stays whole.
        if (i - lineStart >= width && lastSpace != std::string::npos && lastSpace > lineStart) {
            text += words.substr(lineStart, lastSpace - lineStart) + "\n";
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    text += words.substr(lineStart);
    return text;
}

}  // namespace vistaro::app
