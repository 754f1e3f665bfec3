// What the settings load and save leave in the diagnostic log: every value the load corrected
// with what it read and what it used, every value it had to default, and a store it could not
// reach. The password never appears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/settings_test_util.h"
#include "support/station_harness.h"
#include "testing/memory_log.h"
#include "testing/memory_registry.h"

namespace vistaro {
namespace {

using test::kPictures;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Camera type 0 keeps its values under this key and type 1 under the next one, which differs by a
// single trailing C.
constexpr std::string_view kKey0 = "Software\\Vistaro";
constexpr std::string_view kKey1 = "Software\\VistaroC";

// The screen is fixed at 1280 by 1024, so Top and Left have an upper bound in these tests. The
// load's report is dropped because the tests look at the log alone.
void Load(MemoryRegistry& registry, int cameraType, MemoryLog& log) {
    SettingsRecord record;
    SettingsLoadHooks hooks;
    hooks.screen = Size{1280, 1024};
    static_cast<void>(LoadSettingsRecord(registry, static_cast<std::uint8_t>(cameraType), kPictures,
                                         record, hooks, log));
}

// Each list is compared in full and in order, so a line for a value that needed no correction
// fails the test just as a missing line does.
TEST(SettingsLog, EachCorrectionAtLoadNamesTheValueReadAndTheValueUsed) {
    struct Case {
        int cameraType;
        std::function<void(MemoryRegistry&)> store;
        std::vector<std::string> info;  // in load order
    };
    const Case cases[] = {
        {0,
         [](MemoryRegistry& r) {
             // The byte 0xFF occurs nowhere in UTF-8, so the whole text is refused. A value that
             // is present but unusable is an info line, unlike a missing one.
             r.Put(kKey0, "Path", RegType::Sz, std::vector<std::uint8_t>{'a', 0xFF, 'b', 0});
             // Type 0 raises this 3 to 7. Aperature is missing and takes the raised 7, so it adds
             // no line of its own.
             r.PutDword(kKey0, "DefaultAperature", 3);
             r.PutDword(kKey0, "Top", static_cast<std::uint32_t>(-3));
             // Past the right edge of the screen: 1280 - 10 = 1270.
             r.PutDword(kKey0, "Left", 5000);
             r.PutDword(kKey0, "PreviewCapture", 5);
             r.PutDword(kKey0, "Sharpness", 9);
             // 300 is 0x12C, and its low byte 0x2C is 44.
             r.PutDword(kKey0, "Lock Iris", 300);
             r.Put(kKey0, "Capture Type", RegType::Binary, std::vector<std::uint8_t>{1, 0});
             // Angle 0 needs no correction and logs nothing, but it puts the crop size under the
             // unrotated limits.
             r.PutDword(kKey0, "RotationAngle", 0);
             r.PutDword(kKey0, "CropHeight", 0);
         },
         {"settings load: \"Path\" unusable (not UTF-8): default \"/home/op/Pictures/\"",
          "settings load: \"DefaultAperature\" read 3: using 7",
          "settings load: \"Top\" read -3: using 2",
          "settings load: \"Left\" read 5000: using 1270",
          "settings load: \"PreviewCapture\" read 5: using 1",
          "settings load: \"Sharpness\" read 9: using 2",
          "settings load: \"Lock Iris\" read 300: using its low byte, 44",
          "settings load: \"Capture Type\" unusable (2 bytes of data, not 4): default 0",
          "settings load: \"CropHeight\" read 0: using 1"}},
        // A default can need correcting too; a signed byte as the station itself saves it
        // (zero-extended) is no correction, one stored sign-extended is.
        {1,
         [](MemoryRegistry& r) {
             // Type 1 keeps the 9 as the default itself. The missing Aperature then takes it and
             // is corrected to 3, hence the wording "default 9" instead of "read 9".
             r.PutDword(kKey1, "DefaultAperature", 9);
             r.PutDword(kKey1, "RedFlashCorrection", 255);
             // The low byte is -1, as for the 255 above, but the upper bytes are set too, so this
             // one counts as a correction.
             r.PutDword(kKey1, "BlueFlashCorrection", 0xFFFFFFFF);
             r.PutString(kKey1, "PassWord", "Secret-42");
         },
         {"settings load: \"Aperature\" default 9: using 3",
          "settings load: \"BlueFlashCorrection\" read 4294967295: using its low byte, -1",
          "settings load: \"PassWord\" held a clear password: using its hash"}},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        c.store(registry);
        MemoryLog log;
        Load(registry, c.cameraType, log);
        EXPECT_THAT(log.At(LogLevel::Info), ElementsAreArray(c.info)) << c.cameraType;
        EXPECT_THAT(log.At(LogLevel::Warning), IsEmpty()) << c.cameraType;
        EXPECT_THAT(log.Dump(), Not(HasSubstr("Secret-42")));
    }
}

TEST(SettingsLog, MissingValuesAreDebugLinesWithTheDefaultTheyTook) {
    MemoryRegistry registry;
    registry.PutDword(kKey0, "Sharpness", 1);
    MemoryLog log;
    Load(registry, 0, log);
    const std::vector<std::string> debug = log.At(LogLevel::Debug);
    // One line for each of the 59 values except the stored Sharpness.
    EXPECT_EQ(debug.size(), 58u) << log.Dump();
    EXPECT_THAT(debug, Contains("settings load: \"JPG File Name\" missing: default "
                                "\"/home/op/Pictures/Vistaro.JPG\""));
    EXPECT_THAT(debug, Contains("settings load: \"FlashIrisLevel\" missing: default 17"));
    // The quotes belong to the pattern: without them the line for the missing DefaultSharpness
    // would match as well.
    EXPECT_THAT(debug, Not(Contains(HasSubstr("\"Sharpness\""))));
    EXPECT_THAT(log.At(LogLevel::Info), IsEmpty());

    // Above debug the missing values cost nothing and leave nothing.
    MemoryRegistry fresh;
    MemoryLog infoAndUp(LogLevel::Info);
    Load(fresh, 1, infoAndUp);
    EXPECT_THAT(infoAndUp.Lines(), IsEmpty()) << infoAndUp.Dump();
}

TEST(SettingsLog, AStoreThatCannotBeReachedIsAWarning) {
    MemoryRegistry registry;
    registry.FailCreateKey(true);
    // At this level the debug lines are not kept, so the single line expected below means that no
    // value adds an info or warning line to the one about the key.
    MemoryLog log(LogLevel::Info);
    Load(registry, 0, log);
    EXPECT_THAT(log.At(LogLevel::Warning),
                ElementsAre("settings load: cannot open Software\\Vistaro (i/o error): every "
                            "value takes its default"));
    EXPECT_EQ(log.Lines().size(), 1u) << log.Dump();
}

TEST(SettingsLog, TheStationLogsItsLoadAndAFailedSaveThroughItsPorts) {
    test::StationHarness h;
    // Stored before LoadSettings, which reads it through the harness's registry and reports to the
    // harness's log.
    h.registry.PutDword(kKey0, "Sharpness", 9);
    h.dlg.LoadSettings();
    EXPECT_THAT(h.log.At(LogLevel::Info),
                ElementsAre("settings load: \"Sharpness\" read 9: using 2"));

    // Set after the load, so that the save alone meets the failing flush.
    h.registry.FailFlush(true);
    h.dlg.SaveSettings();
    EXPECT_THAT(h.log.At(LogLevel::Warning),
                ElementsAre("settings save: the settings under Software\\Vistaro were not all "
                            "saved: i/o error"));
    EXPECT_THAT(h.MessageTexts(), IsEmpty()) << "never the operator's problem";
}

}  // namespace
}  // namespace vistaro
