// A log for tests: keeps every line it is given at or above its minimum level, in order, so a
// test can read what the station recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace vistaro {

class MemoryLog final : public Log {
public:
    struct Line {
        LogLevel level;
        std::string operation;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    // Nothing is on: every level is off, as with NullLog().
    static constexpr std::optional<LogLevel> kOff = std::nullopt;

    explicit MemoryLog(std::optional<LogLevel> minimum = LogLevel::Debug) : minimum_(minimum) {}

    bool Enabled(LogLevel level) const override { return minimum_ && level >= *minimum_; }
    void Write(LogLevel level, std::string_view operation, std::string_view text) override;

    const std::vector<Line>& Lines() const { return lines_; }
    // The lines of exactly `level`, each as "operation: text".
    std::vector<std::string> At(LogLevel level) const;
    // Every line as "level operation: text", for messages of failed expectations.
    std::string Dump() const;
    void Clear() { lines_.clear(); }

private:
    std::optional<LogLevel> minimum_;
    std::vector<Line> lines_;
};

}  // namespace vistaro
