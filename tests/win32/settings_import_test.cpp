// vistaro-settings' import on the real registry, which takes every change at once: a failure
// at any change of an import puts the station's keys back as they were before it. Each test
// works in a scratch key.
#include "vistaro-settings/settings_import.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/win_registry.h"
#include "settings/registry_hive.h"
#include "support/scratch_registry_key.h"

namespace vistaro {
namespace {

// Runs an import on real registry keys through a wrapper that counts changes and can fail one of
// them, then compares the keys with a snapshot. The fixture seeds the keys from kBefore and stores
// what it reads back in before_. Imports write through a FailingRegistry, while reads go straight
// to registry_ and so are not counted. The change count of one successful import sets how many
// failure points the next test walks through. States are compared with DiffHives, whose empty plan
// means that nothing differs.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Depends on the length alone, so "geheim" becomes "hash-of-6". Its first letter differs from the
// password's, which is what the test of the stored value looks at.
std::optional<std::string> FakeHash(const std::string& password) {
    return "hash-of-" + std::to_string(password.size());
}

// The real registry, failing once at its `failAt`-th change (1-based; 0: never) as a denied
// key or a full disk would, after the changes before it were made.
class FailingRegistry {
public:
    FailingRegistry(WinRegistry& registry, int failAt) : registry_(registry), failAt_(failAt) {}

    // The count is taken before forwarding, so the change chosen to fail never reaches the real
    // registry. The other three changing methods follow the same pattern.
    RegStatus CreateKey(std::string_view path, RegKey& key) {
        if (Fails()) return RegStatus::IoError;
        return registry_.CreateKey(path, key);
    }
    RegStatus SetValue(RegKey key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data) {
        if (Fails()) return RegStatus::IoError;
        return registry_.SetValue(key, name, type, data);
    }
    RegStatus DeleteKey(std::string_view path) {
        if (Fails()) return RegStatus::IoError;
        return registry_.DeleteKey(path);
    }
    RegStatus DeleteValue(RegKey key, std::string_view name) {
        if (Fails()) return RegStatus::IoError;
        return registry_.DeleteValue(key, name);
    }
    // Closing and flushing alter no key or value here, so they are neither counted nor made to
    // fail.
    RegStatus CloseKey(RegKey key) { return registry_.CloseKey(key); }
    RegStatus Flush() { return registry_.Flush(); }

    int changes() const { return changes_; }

private:
    // Equality, not "at least", makes the failure a single one: with failAt_ 3, calls 1 and 2
    // pass, 3 fails, and 4 onwards pass again. A restoration made through the same wrapper can
    // therefore succeed. The count is at least 1 when compared, so 0 never matches.
    bool Fails() { return ++changes_ == failAt_; }

    WinRegistry& registry_;
    int failAt_;
    int changes_ = 0;
};

constexpr std::string_view kBefore =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
    "\"Brightness\"=dword:00000096\n"
    "\"Contrast\"=dword:00000040\n"
    "\"PassWord\"=\"None\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Vistaro\\Old]\n"
    "\"Kept\"=hex:01,02\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
    "\"Contrast\"=dword:00000041\n";

// Deletes a key and a value, replaces values, makes a key: every kind of change.
constexpr std::string_view kImport =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[-HKEY_CURRENT_USER\\Software\\Vistaro\\Old]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
    "\"Contrast\"=-\n"
    "\"Brightness\"=dword:00000001\n"
    "\"Path\"=\"D:\\\\\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe\\\\\"\n"
    "\"PassWord\"=\"geheim\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\VistaroC\\New]\n"
    "@=\"x\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Tarrow Corvel Zoom UM]\n"
    "\"RestartDriver\"=dword:00000001\n";

class ImportOnTheRealRegistry : public testing::Test {
protected:
    void SetUp() override {
        // The starting keys, written as an import would write them.
        Hive none;
        HiveError error;
        const std::optional<Hive> start = ParseHive(AsBytes(kBefore), error);
        ASSERT_TRUE(start) << error.ToString();
        // The difference from an empty hive is a plan that creates everything in kBefore. It goes
        // to registry_ directly, so no failure is injected into the setup.
        ASSERT_EQ(tool::ApplyImport(tool::DiffHives(none, *start), registry_), RegStatus::Ok);
        // Read back from the registry rather than copied from the parsed text, so later
        // comparisons set one registry read against another.
        before_ = Read();
    }
    Hive Read() {
        Hive hive;
        EXPECT_EQ(tool::ReadStationKeys(registry_, hive), RegStatus::Ok);
        return hive;
    }
    // Changes go through the given wrapper, but the callback that reads the current keys uses
    // registry_, so reading cannot shift the numbering of the changes.
    tool::ImportResult Import(FailingRegistry& registry) {
        return tool::ImportRestoringOnFailure(
            AsBytes(kImport), registry,
            [&](Hive& hive) { return tool::ReadStationKeys(registry_, hive); }, FakeHash);
    }

    // Must stay declared before registry_, whose initializer takes its path. Members are destroyed
    // in reverse order, so the scratch key also outlasts the registry object.
    test::ScratchRegistryKey scratch_;
    WinRegistry registry_{HKEY_CURRENT_USER, scratch_.path()};
    Hive before_;
};

TEST_F(ImportOnTheRealRegistry, WholeWhenEveryChangeSucceeds) {
    FailingRegistry never(registry_, 0);
    const tool::ImportResult result = Import(never);
    ASSERT_EQ(result.outcome, tool::ImportOutcome::Imported) << result.problem;
    EXPECT_EQ(result.hashed, 1u);
    EXPECT_FALSE(result.restored);

    const Hive after = Read();
    EXPECT_EQ(after.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro\\Old"), nullptr);
    const HiveKey* vistaro = after.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro");
    ASSERT_NE(vistaro, nullptr);
    EXPECT_EQ(vistaro->FindValue("Contrast"), nullptr);
    ASSERT_NE(vistaro->FindValue("Brightness"), nullptr);
    // A dword is held as four bytes, lowest first: 00000001 becomes 1, 0, 0, 0.
    EXPECT_EQ(vistaro->FindValue("Brightness")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    ASSERT_NE(vistaro->FindValue("Path"), nullptr);
    const std::string path = "D:\\\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe\\";
    // The import text doubles its backslashes; the value holds single ones. The path is 12 bytes
    // of UTF-8, and the extra 1 takes in the NUL, making 13.
    EXPECT_EQ(vistaro->FindValue("Path")->data,
              std::vector<std::uint8_t>(path.c_str(), path.c_str() + path.size() + 1));
    ASSERT_NE(vistaro->FindValue("PassWord"), nullptr);
    EXPECT_EQ(vistaro->FindValue("PassWord")->data[0], 'h');  // the hash, not the password
    EXPECT_NE(after.FindKey("HKEY_CURRENT_USER\\Software\\VistaroC\\New"), nullptr);
    EXPECT_NE(after.FindKey("HKEY_CURRENT_USER\\Software\\Tarrow Corvel Zoom UM"), nullptr);

    // The same file again changes nothing (but the password, whose hash differs).
    FailingRegistry again(registry_, 0);
    const tool::ImportResult second = Import(again);
    EXPECT_EQ(second.plan.setValues.size(), 1u);
}

TEST_F(ImportOnTheRealRegistry, AFailureAtAnyChangePutsTheKeysBack) {
    FailingRegistry counter(registry_, 0);
    ASSERT_EQ(Import(counter).outcome, tool::ImportOutcome::Imported);
    const int changes = counter.changes();
    // The import text has one key deletion, one value deletion, five values to set and two new
    // keys. The floor keeps the loop below from passing on a run that made hardly any changes.
    ASSERT_GE(changes, 8);
    // Back to the start for each failure point in turn.
    ASSERT_EQ(tool::ApplyImport(tool::DiffHives(Read(), before_), registry_), RegStatus::Ok);

    // The upper bound is included so that the very last change fails too. Nothing resets the keys
    // between rounds: each round starts from what the previous restoration left.
    for (int failAt = 1; failAt <= changes; ++failAt) {
        SCOPED_TRACE("failing change " + std::to_string(failAt));
        FailingRegistry failing(registry_, failAt);
        const tool::ImportResult result = Import(failing);
        EXPECT_EQ(result.outcome, tool::ImportOutcome::NotSaved);
        EXPECT_EQ(result.saved, RegStatus::IoError);
        EXPECT_EQ(result.restored, RegStatus::Ok);
        // The plan leads from the snapshot to the present keys, so its lists name exactly what the
        // restoration missed or left behind.
        const tool::ImportPlan left = tool::DiffHives(before_, Read());
        EXPECT_TRUE(left.empty()) << left.setValues.size() << " values, " << left.newKeys.size()
                                  << " keys, " << left.deletedValues.size() << " deleted values, "
                                  << left.deletedKeys.size() << " deleted keys differ";
    }
}

TEST_F(ImportOnTheRealRegistry, ABadFileChangesNothing) {
    FailingRegistry never(registry_, 0);
    // The broken line comes after the whole valid import, so a reader that applied entries as it
    // met them would already have changed keys.
    const std::string bad = std::string(kImport) + "\"Broken\"=dword:xyz\n";
    const tool::ImportResult result = tool::ImportRestoringOnFailure(
        AsBytes(bad), never, [&](Hive& hive) { return tool::ReadStationKeys(registry_, hive); },
        FakeHash);
    EXPECT_EQ(result.outcome, tool::ImportOutcome::Unreadable);
    // Zero calls shows that nothing was written at all, which the comparison of keys alone could
    // not tell from a write that was undone.
    EXPECT_EQ(never.changes(), 0);
    EXPECT_TRUE(tool::DiffHives(before_, Read()).empty());
}

}  // namespace
}  // namespace vistaro
