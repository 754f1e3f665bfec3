// The framing switches beside the settings record: read as on or off, never written back by a
// load, written by themselves when switched.
#include "settings/framing_switches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "testing/memory_log.h"
#include "testing/memory_registry.h"

namespace vistaro {
namespace {

// Runs LoadFramingSwitches and SaveFramingSwitch against an in-memory registry and log. The load
// cases share one loop that stores a value, loads camera type 0 into a record, then checks the
// field, the log and the registry. The save test keeps one registry throughout, so its steps build
// on each other, and the simulated failure comes last because it stays switched on.
constexpr std::string_view kType0 = "Software\\Vistaro";
constexpr std::string_view kType1 = "Software\\VistaroC";

TEST(FramingSwitches, StoredValuesReadAsOnOrOff) {
    struct Case {
        const char* what;
        std::function<void(MemoryRegistry&)> store;
        std::int32_t loaded;
        // A stored value of the wrong kind or length costs one Info line; a missing one is silent.
        bool logged;
    };
    const Case cases[] = {
        {"missing", [](MemoryRegistry&) {}, 0, false},
        {"0", [](MemoryRegistry& r) { r.PutDword(kType0, "FramingGuides", 0); }, 0, false},
        {"1", [](MemoryRegistry& r) { r.PutDword(kType0, "FramingGuides", 1); }, 1, false},
        {"any other number is on",
         [](MemoryRegistry& r) { r.PutDword(kType0, "FramingGuides", 0x80000000u); }, 1, false},
        {"a text", [](MemoryRegistry& r) { r.PutString(kType0, "FramingGuides", "1"); }, 0, true},
        {"two bytes",
         [](MemoryRegistry& r) {
             // The kind says Dword, but two bytes are no 32-bit number, so this counts as off and
             // is logged, like the text.
             const std::uint8_t two[2] = {1, 0};
             r.Put(kType0, "FramingGuides", RegType::Dword, two);
         },
         0, true},
        {"another camera type's key",
         [](MemoryRegistry& r) { r.PutDword(kType1, "FramingGuides", 1); }, 0, false},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        // The key exists even in the "missing" case, so keysBefore.front() below has an element to
        // look at.
        registry.PutKey(kType0);
        c.store(registry);
        const auto keysBefore = registry.Keys();
        MemoryLog log(LogLevel::Debug);
        SettingsRecord record;
        record.m_FramingGuides = 5;  // whatever it held is replaced
        LoadFramingSwitches(registry, 0, record, log);
        EXPECT_EQ(record.m_FramingGuides, c.loaded) << c.what;
        EXPECT_EQ(log.At(LogLevel::Info).size(), c.logged ? 1u : 0u) << c.what;
        EXPECT_EQ(registry.Keys().size(), keysBefore.size()) << c.what;
        // In the last case the type 0 key is empty and must stay so, although type 1's key holds a
        // 1.
        EXPECT_EQ(registry.Find(kType0, "FramingGuides") != nullptr,
                  keysBefore.front().values.size() > 0)
            << c.what << ": a load writes nothing";
    }
}

TEST(FramingSwitches, SavedAsAThirtyTwoBitNumberUnderItsCameraTypesKey) {
    MemoryRegistry registry;
    // Any non-zero argument is stored as 1: the 3 given here reads back as 1.
    EXPECT_EQ(SaveFramingSwitch(registry, 1, "FramingGuides", 3), RegStatus::Ok);
    EXPECT_EQ(registry.Dword(kType1, "FramingGuides"), 1u);
    EXPECT_EQ(SaveFramingSwitch(registry, 1, "FramingGuides", 0), RegStatus::Ok);
    EXPECT_EQ(registry.Dword(kType1, "FramingGuides"), 0u);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);

    // Camera type 2 has no key and "Zoom Position" is no framing switch, so both calls are
    // refused.
    EXPECT_EQ(SaveFramingSwitch(registry, 2, "FramingGuides", 1), RegStatus::InvalidArgument);
    EXPECT_EQ(SaveFramingSwitch(registry, 0, "Zoom Position", 1), RegStatus::InvalidArgument);
    EXPECT_FALSE(registry.Find(kType0, "Zoom Position"));
    registry.FailCreateKey(true);
    EXPECT_NE(SaveFramingSwitch(registry, 0, "FramingGuides", 1), RegStatus::Ok);
}

}  // namespace
}  // namespace vistaro
