#include "testing/memory_log.h"

namespace vistaro {

void MemoryLog::Write(LogLevel level, std::string_view operation, std::string_view text) {
    // A sink writes only what it was asked about; a line below the minimum means a caller that
    // skipped the check, which tests must see rather than have filtered here.
    lines_.push_back({level, std::string(operation), std::string(text)});
}

std::vector<std::string> MemoryLog::At(LogLevel level) const {
    std::vector<std::string> texts;
    for (const Line& line : lines_)
        if (line.level == level) texts.push_back(line.operation + ": " + line.text);
    return texts;
}

std::string MemoryLog::Dump() const {
    std::string dump;
    for (const Line& line : lines_)
        dump += std::string(ToString(line.level)) + ' ' + line.operation + ": " + line.text + '\n';
    return dump;
}

}  // namespace vistaro
