/*
 * Supplies one shared log that reports every level as off and drops whatever is written.
 */
#include "platform/log.h"

namespace vistaro {
namespace {

class Off final : public Log {
public:
    bool Enabled(LogLevel) const override { return false; }
    void Write(LogLevel, std::string_view, std::string_view) override {}
};

}  // namespace

Log& NullLog() {
    static Off off;
    return off;
}

}  // namespace vistaro
