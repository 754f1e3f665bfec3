// vistaro-settings' import of a registry export, on any file, into a hive held in memory that
// already has the station's settings, another program's key and another root. The import is
// all or nothing: refused, it must leave the registry exactly as it was; done, the registry
// must hold what the file says, so that importing the same file again changes nothing.
#include "vistaro-settings/settings_import.h"

#include <string>

#include "fuzz_entries.h"
#include "settings/hive_registry.h"
#include "settings/registry_hive.h"

namespace vistaro::fuzz {
namespace {

constexpr std::string_view kHive =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Vistaro]\n"
    "\"CropWidth\"=dword:000001e0\n"
    "\"Image Path\"=\"C:\\\\Vistaro.JPG\"\n"
    "\"PassWord\"=\"\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\VistaroC]\n"
    "\"Capture Type\"=dword:00000001\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Tarrow Corvel Zoom UM\\Restart]\n"
    "@=\"1\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\n"
    "\"Kept\"=hex:01,02\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vistaro]\n"
    "\"Elsewhere\"=\"x\"\n";

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A stand-in for the real hash, which is made slow on purpose and would slow the fuzzer down
// as much.
std::optional<std::string> FakeHash(const std::string& password) {
    return "fuzz-hash-" + std::to_string(password.size());
}

}  // namespace

int SettingsImport(const std::uint8_t* data, std::size_t size) {
    static const Hive base = [] {
        HiveError error;
        std::optional<Hive> hive = ParseHive(AsBytes(kHive), error);
        if (!hive) Violated("the starting hive does not parse: " + error.ToString());
        return std::move(*hive);
    }();
    HiveRegistry registry(base);
    const std::string before = SerializeHive(registry.view());

    const tool::ImportResult result =
        tool::ImportRegistryExport(Bytes(data, size), registry, FakeHash);
    const std::string after = SerializeHive(registry.view());
    switch (result.outcome) {
        case tool::ImportOutcome::Unreadable:
        case tool::ImportOutcome::Refused:
            if (result.problem.empty()) Violated("an import refused without a reason");
            [[fallthrough]];
        case tool::ImportOutcome::HashFailed:
        case tool::ImportOutcome::NothingToChange:
            if (after != before) Violated("an import that changed nothing changed the registry");
            return 0;
        case tool::ImportOutcome::NotSaved: Violated("a registry in memory failed to save");
        case tool::ImportOutcome::Imported: break;
    }
    // A hashed password differs from the file's clear one, and would be imported again.
    if (result.hashed != 0) return 0;
    const tool::ImportResult again = tool::PlanImport(Bytes(data, size), registry.view(), FakeHash);
    if (again.outcome != tool::ImportOutcome::NothingToChange) {
        Violated("an import did not store what the file says: importing it again would change " +
                 std::to_string(again.plan.setValues.size()) + " values, " +
                 std::to_string(again.plan.newKeys.size()) + " keys");
    }
    return 0;
}

}  // namespace vistaro::fuzz
