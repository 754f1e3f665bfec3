// The settings record against the registry port: what a fresh station creates, how stored
// values are read and corrected, what the save writes and in which order, the password at
// rest, and the real hive file underneath.
#include "settings/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/posix/hive_file_registry.h"
#endif
#include "settings/password_hash.h"
#include "settings/settings_test_util.h"
#include "support/temp_dir.h"
#include "testing/memory_registry.h"

namespace vistaro {
namespace {

using test::FreshRecord;
using test::kPictures;
using ::testing::ElementsAreArray;
using Op = MemoryRegistry::Op;
using Bytes = std::vector<std::uint8_t>;

// One registry key per camera type: type 0 lives in the first, type 1 in the second. The tests
// seed and inspect the registry through these names directly, so they pin the key names the load
// and the save use.
constexpr std::string_view kKey0 = "Software\\Vistaro";
constexpr std::string_view kKey1 = "Software\\VistaroC";

// Everything but 0 maps to the second key, so this is meaningful for 0 and 1 alone. KeyOf(1 -
// type) gives the other camera's key.
std::string_view KeyOf(int cameraType) { return cameraType == 0 ? kKey0 : kKey1; }

// Runs the load with the fixed kPictures folder, so the default texts come out as
// "/home/op/Pictures/..." on whatever machine the tests run. With no screen given, Top and Left
// have no upper bound to be checked against.
SettingsLoadReport Load(MemoryRegistry& registry, int cameraType, SettingsRecord& record,
                        std::optional<Size> screen = std::nullopt) {
    SettingsLoadHooks hooks;
    hooks.screen = screen;
    return LoadSettingsRecord(registry, static_cast<std::uint8_t>(cameraType), kPictures, record,
                              hooks);
}

// The SetValue calls of a registry, as "name=kind:value" (texts quoted, numbers decimal).
std::vector<std::string> Writes(const MemoryRegistry& registry) {
    // Reads the call log rather than the stored values, because the log keeps the order of the
    // writes and shows a value that was written again unchanged. Other operations, such as opening
    // and closing the key, are skipped.
    std::vector<std::string> out;
    for (const MemoryRegistry::Call& call : registry.Calls()) {
        if (call.op != Op::SetValue) continue;
        std::string line = call.name + "=";
        if (call.type == RegType::Sz) {
            // The data is taken whole, with the terminating NUL that belongs to a stored text.
            // Expected lines therefore have to build their text with Sz(), or they differ by one
            // invisible byte.
            line += "\"" + std::string(call.data.begin(), call.data.end()) + "\"";
        } else if (call.type == RegType::Dword && call.data.size() == 4) {
            // Puts the number together from its little-endian bytes: FD FF FF FF becomes
            // 4294967293, which is how a stored -3 shows up. The top byte is widened to unsigned
            // first, since a byte promotes to int and 0x80 or more shifted by 24 would run into
            // the sign bit.
            const std::uint32_t v = call.data[0] | call.data[1] << 8 | call.data[2] << 16 |
                                    static_cast<std::uint32_t>(call.data[3]) << 24;
            line += "dword:" + std::to_string(v);
        } else {
            // A write of another type, or a Dword that is not four bytes long, still yields a
            // line, so it fails the comparison instead of vanishing from the list.
            line += "other";
        }
        out.push_back(line);
    }
    return out;
}

// Appends the NUL that a registry text carries in its data: Sz("abc") is four bytes long. The
// count-and-character constructor is needed because a "\0" literal would be read as an empty C
// string and add nothing.
std::string Sz(std::string_view text) { return std::string(text) + std::string(1, '\0'); }

// --- a fresh station ---

struct FreshValue {
    // The exact value name in the registry, spaces and spelling included. It is compared as it
    // stands, so tidying a name here would break the match with stations that already have their
    // values.
    const char* name;
    const char* type0;  // "text" for a text, else the number as decimal
    const char* type1;
};

// The 59 values in load order as a fresh station writes them back.
constexpr FreshValue kFreshValues[] = {
    {"JPG File Name", "/home/op/Pictures/Vistaro.JPG", "/home/op/Pictures/Tarrow USB.JPG"},
    {"Path", "/home/op/Pictures/", "/home/op/Pictures/"},
    {"PassWord", "None", "None"},
    {"Zoom Position", "0", "0"},
    {"AutoFocus", "1", "1"},
    {"DefaultSharpness", "2", "2"},
    {"DefaultRedPreviewOffset", "0", "0"},
    {"DefaultBluePreviewOffset", "0", "0"},
    {"DefaultRedFlashOffset", "0", "0"},
    {"DefaultBlueFlashOffset", "0", "0"},
    {"DefaultChromaPreviewLevel", "72", "72"},
    {"DefaultChromaFlashLevel", "80", "80"},
    {"DefaultAperature", "7", "3"},
    {"DefaultFlashDelay", "500", "500"},
    {"ChromaLevel", "72", "72"},
    {"FlashChromaLevel", "80", "80"},
    {"Top", "0", "0"},
    {"Left", "0", "0"},
    {"FlashIrisLevel", "17", "17"},
    {"PreviewCapture", "1", "1"},
    {"FlashCapture", "0", "0"},
    {"Sharpness", "2", "2"},
    {"RedPreviewOffset", "0", "0"},
    {"RedFlashOffset", "0", "0"},
    {"BluePreviewOffset", "0", "0"},
    {"BlueFlashOffset", "0", "0"},
    {"Brightness", "124", "124"},
    {"Contrast", "64", "64"},
    {"Aperature", "7", "3"},
    {"PTZSpeed", "1", "1"},
    {"CompressionLevel", "75", "75"},
    {"CropSelect", "0", "0"},
    {"LiveCapture", "1", "1"},
    {"ZoomAutoPosition", "0", "0"},
    {"AutoPositionEnabled", "0", "0"},
    {"CalibrationError", "60", "60"},
    {"m_PanReverse", "0", "0"},
    {"m_TiltReverse", "0", "0"},
    {"XCenterOffset", "0", "0"},
    {"YCenterOffset", "0", "0"},
    {"Lock Zoom", "0", "0"},
    {"Lock Iris", "0", "0"},
    {"Auto White", "0", "0"},
    {"Red Lock Gain", "0", "0"},
    {"Blue Lock Gain", "0", "0"},
    {"Flash Color Correction", "1", "1"},
    {"RedFlashCorrection", "0", "0"},
    {"BlueFlashCorrection", "0", "0"},
    {"RedLiveCorrection", "0", "0"},
    {"BlueLiveCorrection", "0", "0"},
    {"ColorCorrectionLock", "0", "0"},
    {"Capture Type", "0", "0"},
    {"Compression Factor", "10", "10"},
    {"Save File Type", "0", "0"},
    {"Horizontal_DPI", "96", "96"},
    {"Vertical_DPI", "96", "96"},
    {"RotationAngle", "1", "1"},
    {"CropWidth", "476", "468"},
    {"CropHeight", "635", "624"},
};
// Catches a row lost or added while editing the table. The same 59 is what the load report's count
// is measured against further down.
static_assert(std::size(kFreshValues) == 59);

// The parameter is the camera type, 0 or 1. It picks both the registry key and the column of
// kFreshValues.
class FreshStation : public testing::TestWithParam<int> {};

// Starts from an empty registry, so each value is missing, takes its default and is written back
// by the load itself. Comparing by index works because the key keeps its values in the order they
// were created; a load that reads in another order fails here even if the values are right.
TEST_P(FreshStation, CreatesAllFiftyNineValuesAtTheirDefaultsInLoadOrder) {
    const int type = GetParam();
    MemoryRegistry registry;
    SettingsRecord record;
    const SettingsLoadReport report = Load(registry, type, record);

    EXPECT_TRUE(report.keyOpened);
    EXPECT_TRUE(report.defaulted.all());
    EXPECT_EQ(record, FreshRecord(type));

    const MemoryRegistry::Key* key = registry.FindKey(KeyOf(type));
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), std::size(kFreshValues));
    for (std::size_t i = 0; i < key->values.size(); ++i) {
        const MemoryRegistry::Value& value = key->values[i];
        const FreshValue& want = kFreshValues[i];
        const std::string expected = type == 0 ? want.type0 : want.type1;
        SCOPED_TRACE(want.name);
        EXPECT_EQ(value.name, want.name);
        // The first three rows are the texts: file name, folder and password. The rest are
        // numbers, and their decimal text from the table is converted before the comparison.
        if (i < 3) {
            EXPECT_EQ(value.type, RegType::Sz);
            EXPECT_EQ(registry.String(KeyOf(type), want.name), expected);
        } else {
            EXPECT_EQ(value.type, RegType::Dword);
            EXPECT_EQ(registry.Dword(KeyOf(type), want.name),
                      static_cast<std::uint32_t>(std::stol(expected)));
        }
    }
    // The other camera type's key is left alone.
    EXPECT_EQ(registry.FindKey(KeyOf(1 - type)), nullptr);
    // The load has to close the key it opened; a handle left open would be counted here.
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// Shows that what the load writes back is readable by the load itself: no value is defaulted a
// second time. The call log is cleared between the two loads, since otherwise the 59 writes of the
// first one would be counted against the second.
TEST_P(FreshStation, ASecondLoadReadsBackWhatTheFirstCreatedAndWritesNothing) {
    const int type = GetParam();
    MemoryRegistry registry;
    SettingsRecord first;
    Load(registry, type, first);
    registry.ClearCalls();

    SettingsRecord second;
    const SettingsLoadReport report = Load(registry, type, second);
    EXPECT_TRUE(report.defaulted.none());
    EXPECT_EQ(second, first);
    EXPECT_TRUE(Writes(registry).empty());
}

// Just the two known camera types. What happens with type 2 has a test of its own, because nothing
// is created there.
INSTANTIATE_TEST_SUITE_P(CameraTypes, FreshStation, testing::Values(0, 1));

// A Brightness of 200 stored for type 0 must not reach type 1, which finds its own key empty and
// creates 124 there. The last two checks make sure that neither key was changed on behalf of the
// other.
TEST(SettingsLoad, TheCameraTypesNeverShareValues) {
    MemoryRegistry registry;
    registry.PutDword(kKey0, "Brightness", 200);
    SettingsRecord record;
    Load(registry, 1, record);
    EXPECT_EQ(record.m_Brightness, 124);
    EXPECT_EQ(registry.Dword(kKey0, "Brightness"), 200u);
    EXPECT_EQ(registry.Dword(kKey1, "Brightness"), 124u);
}

// The type is checked before the registry is touched: not even an attempt to open a key shows up
// in the log. The load reports it through knownCameraType, the save through InvalidArgument.
TEST(SettingsLoad, AnUnknownCameraTypeReadsAndWritesNothing) {
    MemoryRegistry registry;
    SettingsRecord record;
    // A marked member plus a copy of the record, so that a load which resets the record to
    // defaults before it rejects the type would be noticed.
    record.m_Brightness = 5;
    const SettingsRecord before = record;
    EXPECT_FALSE(Load(registry, 2, record).knownCameraType);
    EXPECT_EQ(SaveSettingsRecord(registry, 2, record), RegStatus::InvalidArgument);
    EXPECT_EQ(record, before);
    EXPECT_TRUE(registry.Calls().empty());
}

// The stored 200 cannot be read without the key, so the record gets 124 like the rest of the
// defaults and the station can still run. The report tells this apart from a fresh station by
// keyOpened, as defaulted.all() holds in both cases.
TEST(SettingsLoad, AKeyThatCannotBeOpenedGivesTheDefaultsAndWritesNothing) {
    MemoryRegistry registry;
    registry.PutDword(kKey0, "Brightness", 200);
    registry.FailCreateKey(true);

    SettingsRecord record;
    const SettingsLoadReport report = Load(registry, 0, record);
    EXPECT_FALSE(report.keyOpened);
    EXPECT_TRUE(report.defaulted.all());
    EXPECT_EQ(record, FreshRecord(0));

    // A changed value gives the save something to lose. It must report IoError rather than Ok, and
    // the stored 200 has to survive.
    record.m_Brightness = 99;
    EXPECT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::IoError);
    // Load and save both try to open the key through CreateKey and stop there when it fails. A
    // read, a write or a close after that would work on a key that was never opened.
    for (const MemoryRegistry::Call& call : registry.Calls()) {
        EXPECT_EQ(call.op, Op::CreateKey) << call.name;
    }
    EXPECT_EQ(registry.Dword(kKey0, "Brightness"), 200u);
}

// --- stored values through the corrections ---

struct Stored {
    const char* name;
    // The raw 32 bits as the registry holds them; negative settings are entered through Neg().
    std::uint32_t value;
};
// One row of the correction table: what is stored before the load, and what one member must hold
// after it. Values not listed in stored are missing, so they come in with their defaults, which
// matters where one setting depends on another.
struct CheckCase {
    const char* what;
    int cameraType;
    std::vector<Stored> stored;
    // Names the member to check, which need not belong to the stored value. With DefaultAperature
    // stored as 12 and Aperature missing, the row looks at m_Aperature and expects 12, which
    // proves the fallback goes to the loaded default and not to a constant.
    std::int32_t SettingsRecord::*member;
    std::int32_t expected;
    // Set for the window position rows. On a 1024 by 768 screen, Top 900 is pulled back to 766 and
    // Left 1100 to 1014, that is 2 and 10 short of the edge, while 768 and 1024 themselves still
    // pass. Without a screen, Top 5000 stays.
    std::optional<Size> screen = std::nullopt;
};

// Found by googletest through the namespace of the type. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.what; }

// Each instance gets its own registry, so a row cannot be influenced by values that an earlier row
// stored or that an earlier load created.
class StoredValueCheck : public testing::TestWithParam<CheckCase> {};

// Checks both sides of a correction: the member holds the usable value, while the registry keeps
// the unusable one. That differs from a missing value, which the load writes back at once.
TEST_P(StoredValueCheck, CorrectsTheMemberAndLeavesTheRegistryAsItWas) {
    const CheckCase& c = GetParam();
    MemoryRegistry registry;
    for (const Stored& s : c.stored) registry.PutDword(KeyOf(c.cameraType), s.name, s.value);
    SettingsRecord record;
    Load(registry, c.cameraType, record, c.screen);
    EXPECT_EQ(record.*(c.member), c.expected);
    // A correction is the member's business until the next save.
    for (const Stored& s : c.stored) {
        EXPECT_EQ(registry.Dword(KeyOf(c.cameraType), s.name), s.value) << s.name;
    }
}

// Conversion to unsigned is modulo 2^32, so Neg(-1) is 0xFFFFFFFF, the bits a registry number has
// for a stored -1. The load must turn them back into a signed value.
constexpr std::uint32_t Neg(std::int32_t v) { return static_cast<std::uint32_t>(v); }
using R = SettingsRecord;

// The crop rows depend on RotationAngle. Unrotated, a width of 50 rises to 100 and 700 drops to
// 640, and a height of 600 drops to 480; with angle 1 or 2 the limits swap, so a width of 600
// becomes 480 and a height of 700 becomes 640. Defaults swap as well: type 0 has 476 by 635
// rotated and a width of 635 unrotated. The angle must therefore be known before the crop size is
// corrected. The lambda uses the what text as the test name, so it has to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredValueCheck,
    testing::Values(
        CheckCase{"DefaultAperatureBelow7OnType0",
                  0,
                  {{"DefaultAperature", 3}},
                  &R::m_DefaultAperature,
                  7},
        CheckCase{
            "DefaultAperatureKeptOnType1", 1, {{"DefaultAperature", 3}}, &R::m_DefaultAperature, 3},
        CheckCase{"AperatureFallsBackToTheCorrectedDefault",
                  0,
                  {{"DefaultAperature", 3}},
                  &R::m_Aperature,
                  7},
        CheckCase{"AperatureFallsBackToTheStoredDefault",
                  0,
                  {{"DefaultAperature", 12}},
                  &R::m_Aperature,
                  12},
        CheckCase{"Aperature16OnType0", 0, {{"Aperature", 16}}, &R::m_Aperature, 7},
        CheckCase{"Aperature6OnType0", 0, {{"Aperature", 6}}, &R::m_Aperature, 7},
        CheckCase{"Aperature15OnType0", 0, {{"Aperature", 15}}, &R::m_Aperature, 15},
        CheckCase{"Aperature5OnType1", 1, {{"Aperature", 5}}, &R::m_Aperature, 3},
        CheckCase{"Aperature0OnType1", 1, {{"Aperature", 0}}, &R::m_Aperature, 0},
        CheckCase{"AperatureNegativeOnType1", 1, {{"Aperature", Neg(-1)}}, &R::m_Aperature, 3},
        CheckCase{"ChromaLevelFallsBackToItsDefault",
                  0,
                  {{"DefaultChromaPreviewLevel", 90}},
                  &R::m_ChromaLevel,
                  90},
        CheckCase{"FlashChromaLevelFallsBackToItsDefault",
                  0,
                  {{"DefaultChromaFlashLevel", 33}},
                  &R::m_FlashChromaLevel,
                  33},
        CheckCase{"RedFlashOffsetFallsBackToItsDefault",
                  0,
                  {{"DefaultRedFlashOffset", Neg(-4)}},
                  &R::m_RedFlashOffset,
                  -4},
        // 41 would go out as the flash iris code 140, which arms the flash.
        CheckCase{"FlashIrisLevel41", 0, {{"FlashIrisLevel", 41}}, &R::m_FlashIrisLevel, 32},
        CheckCase{
            "FlashIrisLevelNegative", 1, {{"FlashIrisLevel", Neg(-3)}}, &R::m_FlashIrisLevel, 0},
        CheckCase{"FlashIrisLevel32Stays", 0, {{"FlashIrisLevel", 32}}, &R::m_FlashIrisLevel, 32},
        CheckCase{"PreviewCapture5", 0, {{"PreviewCapture", 5}}, &R::m_PreviewCapture, 1},
        CheckCase{"PreviewCapture0", 0, {{"PreviewCapture", 0}}, &R::m_PreviewCapture, 0},
        CheckCase{"FlashCapture2MeansOn", 0, {{"FlashCapture", 2}}, &R::m_FlashCapture, 1},
        CheckCase{
            "FlashCaptureNegativeMeansOn", 0, {{"FlashCapture", Neg(-1)}}, &R::m_FlashCapture, 1},
        CheckCase{"Sharpness4", 0, {{"Sharpness", 4}}, &R::m_Sharpness, 2},
        CheckCase{"SharpnessNegative", 0, {{"Sharpness", Neg(-1)}}, &R::m_Sharpness, 2},
        CheckCase{"Sharpness3", 0, {{"Sharpness", 3}}, &R::m_Sharpness, 3},
        CheckCase{"SharpnessDefaultIsCheckedToo", 0, {{"DefaultSharpness", 9}}, &R::m_Sharpness, 2},
        CheckCase{"LiveCapture3", 0, {{"LiveCapture", 3}}, &R::m_LiveCapture, 1},
        CheckCase{"LiveCapture2", 0, {{"LiveCapture", 2}}, &R::m_LiveCapture, 2},
        CheckCase{"CaptureType3", 0, {{"Capture Type", 3}}, &R::m_CaptureType, 0},
        CheckCase{"CaptureTypeNegative", 1, {{"Capture Type", Neg(-2)}}, &R::m_CaptureType, 0},
        CheckCase{"CaptureType2", 1, {{"Capture Type", 2}}, &R::m_CaptureType, 2},
        CheckCase{"TopNegative", 0, {{"Top", Neg(-5)}}, &R::m_Top, 2},
        CheckCase{"LeftNegative", 0, {{"Left", Neg(-5)}}, &R::m_Left, 0},
        CheckCase{"TopBelowTheScreen", 0, {{"Top", 900}}, &R::m_Top, 766, Size{1024, 768}},
        CheckCase{"LeftRightOfTheScreen", 0, {{"Left", 1100}}, &R::m_Left, 1014, Size{1024, 768}},
        CheckCase{"TopAtTheScreenEdgeStays", 0, {{"Top", 768}}, &R::m_Top, 768, Size{1024, 768}},
        CheckCase{
            "LeftAtTheScreenEdgeStays", 0, {{"Left", 1024}}, &R::m_Left, 1024, Size{1024, 768}},
        CheckCase{"TopWithoutAScreenHasNoUpperBound", 0, {{"Top", 5000}}, &R::m_Top, 5000},
        CheckCase{
            "UnrotatedWidth50", 0, {{"RotationAngle", 0}, {"CropWidth", 50}}, &R::m_CropWidth, 100},
        CheckCase{"UnrotatedWidth700",
                  0,
                  {{"RotationAngle", 0}, {"CropWidth", 700}},
                  &R::m_CropWidth,
                  640},
        CheckCase{"UnrotatedHeight600",
                  0,
                  {{"RotationAngle", 0}, {"CropHeight", 600}},
                  &R::m_CropHeight,
                  480},
        CheckCase{"UnrotatedHeight10Stays",
                  0,
                  {{"RotationAngle", 0}, {"CropHeight", 10}},
                  &R::m_CropHeight,
                  10},
        CheckCase{
            "Height0BecomesOne", 0, {{"RotationAngle", 0}, {"CropHeight", 0}}, &R::m_CropHeight, 1},
        CheckCase{"NegativeHeightBecomesOne", 1, {{"CropHeight", Neg(-7)}}, &R::m_CropHeight, 1},
        CheckCase{
            "RotatedWidth600", 0, {{"RotationAngle", 1}, {"CropWidth", 600}}, &R::m_CropWidth, 480},
        CheckCase{"RotatedHeight700",
                  0,
                  {{"RotationAngle", 1}, {"CropHeight", 700}},
                  &R::m_CropHeight,
                  640},
        CheckCase{"Rotation2IsRotatedToo",
                  1,
                  {{"RotationAngle", 2}, {"CropWidth", 500}},
                  &R::m_CropWidth,
                  480},
        CheckCase{"UnrotatedDefaultWidthType0", 0, {{"RotationAngle", 0}}, &R::m_CropWidth, 635},
        CheckCase{"UnrotatedDefaultHeightType1", 1, {{"RotationAngle", 0}}, &R::m_CropHeight, 468},
        CheckCase{"RotatedDefaultWidthType1", 1, {{"RotationAngle", 2}}, &R::m_CropWidth, 468},
        CheckCase{
            "NumbersAreSigned32Bit", 0, {{"Brightness", 0xFFFFFF85u}}, &R::m_Brightness, -123}),
    [](const testing::TestParamInfo<CheckCase>& param) { return param.param.what; });

// --- values that cannot be used ---

struct Unusable {
    // Becomes part of the test name, so letters and digits are all it may contain.
    const char* what;
    const char* name;
    RegType type;
    // The stored bytes exactly as they are, including the NUL or the lack of one; length and
    // content decide whether the value can be used.
    Bytes data;
};

void PrintTo(const Unusable& c, std::ostream* out) { *out << c.what; }

// Each instance puts a single unusable value into an otherwise empty type 0 key.
class UnusableValue : public testing::TestWithParam<Unusable> {};

// An unusable value is treated like a missing one, which is stricter than a correction: the
// default goes into the record and also replaces the stored data. Since the other 58 values are
// missing, defaulted.all() holds exactly when the unusable one is counted as defaulted too.
TEST_P(UnusableValue, TakesTheDefaultAndIsReplacedByIt) {
    const Unusable& c = GetParam();
    MemoryRegistry registry;
    registry.Put(kKey0, c.name, c.type, c.data);
    SettingsRecord record;
    const SettingsLoadReport report = Load(registry, 0, record);

    EXPECT_EQ(record, FreshRecord(0));
    EXPECT_TRUE(report.defaulted.all());
    const MemoryRegistry::Value* value = registry.Find(kKey0, c.name);
    ASSERT_NE(value, nullptr);
    // The table uses two names, Path for the texts and Brightness for the numbers. The name, not
    // the stored type, tells what must come out.
    const bool text = std::string_view(c.name) == "Path";
    // The replacement has the type the setting calls for, so a Binary Path turns into Sz and a
    // Qword Brightness into Dword.
    EXPECT_EQ(value->type, text ? RegType::Sz : RegType::Dword);
    if (text) {
        EXPECT_EQ(registry.String(kKey0, c.name), "/home/op/Pictures/");
    } else {
        EXPECT_EQ(registry.Dword(kKey0, c.name), 124u);
    }
}

// Copies the characters and adds nothing. A row that wants a terminated text wraps it in Sz()
// first.
Bytes TextBytes(std::string_view text) { return {text.begin(), text.end()}; }

// The rows sit close to the limits. "12" with its NUL is three bytes, one short of a number. A
// text of 255 characters is one too long, with its NUL or without. In the last row 0xC3 opens a
// two-byte UTF-8 character, but 0x28 is not a continuation byte, so the text is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableValue,
    testing::Values(
        Unusable{"NumberOfTwoBytes", "Brightness", RegType::Dword, {0x10, 0}},
        Unusable{"NumberOfEightBytes", "Brightness", RegType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}},
        Unusable{"NumberWithoutData", "Brightness", RegType::Dword, {}},
        Unusable{"NumberAsShortText", "Brightness", RegType::Sz, TextBytes(Sz("12"))},
        Unusable{"TextOf255Bytes", "Path", RegType::Sz, TextBytes(Sz(std::string(255, 'p')))},
        Unusable{"TextFilling255BytesWithoutNul", "Path", RegType::Sz,
                 TextBytes(std::string(255, 'p'))},
        Unusable{"TextNotUtf8", "Path", RegType::Binary, {0xC3, 0x28, 0}}),
    [](const testing::TestParamInfo<Unusable>& param) { return param.param.what; });

// The counterpart to the refused values: size decides for a number, not the registry type. The
// Binary 2A 00 00 00 reads as 42, and the text "abc" with its NUL is 61 62 63 00, which in
// little-endian order is 0x00636261. A text may also lack its NUL. Four values were usable, so 55
// of the 59 are defaulted.
TEST(SettingsLoad, TakesAnyFourBytesAsANumberAndAnyTextUpTo254Bytes) {
    MemoryRegistry registry;
    // 254 characters plus the NUL that PutString is given to store make this the longest text the
    // load accepts; one more is refused in the table above.
    const std::string longest(254, 'x');
    registry.PutString(kKey0, "Path", longest);
    registry.Put(kKey0, "JPG File Name", RegType::Sz, TextBytes("no nul"));
    registry.Put(kKey0, "Brightness", RegType::Binary, Bytes{0x2A, 0, 0, 0});
    registry.Put(kKey0, "Contrast", RegType::Sz, TextBytes(Sz("abc")));  // four bytes
    SettingsRecord record;
    const SettingsLoadReport report = Load(registry, 0, record);
    EXPECT_EQ(record.m_Path, longest);
    EXPECT_EQ(record.m_JPGFileName, "no nul");
    EXPECT_EQ(record.m_Brightness, 42);
    EXPECT_EQ(record.m_Contrast, 0x00636261);
    EXPECT_EQ(report.defaulted.count(), 59u - 4u);
}

// The folder handling applies to defaults alone. A stored Path without a closing separator stays
// without one, and the stored file name is not rebuilt from the stored Path.
TEST(SettingsLoad, StoredTextsAreUsedAsTheyAre) {
    MemoryRegistry registry;
    registry.PutString(kKey1, "JPG File Name", "C:\\Tarrow USB.JPG");
    registry.PutString(kKey1, "Path", "D:\\Fotos");
    SettingsRecord record;
    Load(registry, 1, record);
    EXPECT_EQ(record.m_JPGFileName, "C:\\Tarrow USB.JPG");
    EXPECT_EQ(record.m_Path, "D:\\Fotos");
}

// Calls the load directly, because the helper fixes the folder and here the folder is what varies.
// A missing closing slash is added before the file name is attached, and an empty folder gives
// "./", so that the default never turns into "/Vistaro.JPG" in the root.
TEST(SettingsLoad, ThePicturesFolderTakesASlashAndTheCurrentFolderStandsInForNone) {
    struct Case {
        std::string_view folder;
        const char* jpg;
        const char* path;
    };
    const Case cases[] = {
        {"/srv/photos", "/srv/photos/Vistaro.JPG", "/srv/photos/"},
        {"", "./Vistaro.JPG", "./"},
#ifdef _WIN32
        // The field's own defaults, as they stand.
        {"C:\\", "C:\\Vistaro.JPG", "C:\\"},
#endif
    };
    // A new registry for each folder: after one load the texts would be stored, and the next
    // folder would have no effect.
    for (const Case& c : cases) {
        MemoryRegistry registry;
        SettingsRecord record;
        LoadSettingsRecord(registry, 0, c.folder, record);
        EXPECT_EQ(record.m_JPGFileName, c.jpg);
        EXPECT_EQ(record.m_Path, c.path);
    }
}

// An absolute XDG folder wins and ends in exactly one slash, however many it came with. Otherwise
// "Pictures/" is added to the home folder, without doubling the slash for "/home/op/" or "/". With
// neither given the result is empty, which the load turns into the current folder.
TEST(PicturesFolder, FromTheEnvironment) {
    struct Case {
        std::string_view xdg, home, expected;
    };
    for (const Case& c : {
             Case{"/data/Bilder", "/home/op", "/data/Bilder/"},
             Case{"/data/Bilder//", "/home/op", "/data/Bilder/"},
             Case{"Bilder", "/home/op", "/home/op/Pictures/"},  // relative: ignored
             Case{"", "/home/op/", "/home/op/Pictures/"},
             Case{"", "/", "/Pictures/"},
             Case{"", "", ""},
         }) {
        // The inputs are added to the message because the cases share one loop and a failure would
        // not say which of them it was.
        EXPECT_EQ(PicturesFolderFrom(c.xdg, c.home), c.expected) << c.xdg << " | " << c.home;
    }
}

// user-dirs.dirs as xdg-user-dirs writes it, and what the desktop makes of other lines.
TEST(PicturesFolder, FromTheDesktopsUserDirs) {
    // text is the file's content, home replaces a leading $HOME. That must be followed by a slash
    // or the closing quote, so $HOMER does not count, and an empty home gives nothing. Joining
    // does not double the slash: "$HOME/" with home "/" is "/". The value needs both quotes, and a
    // backslash before a quote inside is removed. A later line that names no folder does not
    // cancel an earlier good one.
    struct Case {
        std::string_view text, home, expected;
    };
    for (const Case& c : {
             Case{"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
                  "/home/op", "/home/op/Bilder"},
             Case{"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/op/", "/home/op/Bilder"},
             Case{"XDG_PICTURES_DIR=\"/srv/Fotos Anna\"\n", "/home/op", "/srv/Fotos Anna"},
             Case{"  XDG_PICTURES_DIR = \"$HOME/Фото\"\n", "/home/op", "/home/op/Фото"},
             Case{"XDG_PICTURES_DIR=\"$HOME/Say \\\"cheese\\\"\"\n", "/home/op",
                  "/home/op/Say \"cheese\""},
             // "$HOME" alone is the home itself (xdg-user-dirs' way of switching a folder off).
             Case{"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/op", "/home/op"},
             Case{"XDG_PICTURES_DIR=\"$HOME/\"\n", "/", "/"},
             // The last line that names a folder counts.
             Case{"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"/B\"\n", "/h", "/B"},
             Case{"XDG_PICTURES_DIR=\"/B\"\nXDG_PICTURES_DIR=\"Bilder\"\n", "/h", "/B"},
             // Neither form, or no folder: nothing.
             Case{"XDG_PICTURES_DIR=\"Bilder\"\n", "/home/op", ""},
             Case{"XDG_PICTURES_DIR=\"$HOMER/Bilder\"\n", "/home/op", ""},
             Case{"XDG_PICTURES_DIR=$HOME/Bilder\n", "/home/op", ""},
             Case{"XDG_PICTURES_DIR=\"$HOME/Bilder\n", "/home/op", ""},
             Case{"#XDG_PICTURES_DIR=\"/B\"\nXDG_PICTURES_DIRS=\"/C\"\n", "/h", ""},
             Case{"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", ""},
             Case{"", "/home/op", ""},
         }) {
        // The result carries no added closing slash, unlike that of PicturesFolderFrom.
        EXPECT_EQ(PicturesDirFromUserDirs(c.text, c.home), c.expected) << c.text << " | " << c.home;
    }
}

// --- 8-bit members ---

TEST(SettingsBytes, OnlyTheLowByteIsReadAndTheSaveZeroExtends) {
    // The upper bytes are filled with noise to show that they are ignored. 0x1234FFFE leaves FE,
    // which is -2 for the signed correction; 0xABCD0190 leaves 0x90, which stays 144 because the
    // lock gain is unsigned; 0x00000105 leaves 5.
    MemoryRegistry registry;
    registry.PutDword(kKey0, "RedFlashCorrection", 0x1234FFFEu);
    registry.PutDword(kKey0, "BlueLiveCorrection", 0x00000105u);
    registry.PutDword(kKey0, "Red Lock Gain", 0xABCD0190u);
    registry.PutDword(kKey0, "Lock Iris", 0x00000101u);
    SettingsRecord record;
    Load(registry, 0, record);
    EXPECT_EQ(record.m_RedFlashCorrection, -2);
    EXPECT_EQ(record.m_BlueLiveCorrection, 5);
    EXPECT_EQ(record.m_RedLockGain, 0x90);
    EXPECT_EQ(record.m_LockIris, 1);

    // Values with the top bit set, one signed and one unsigned. -50 has to be stored as 256 - 50 =
    // 206, not sign-extended to 0xFFFFFFCE, and 200 has to stay 200.
    record.m_BlueFlashCorrection = -50;
    record.m_BlueLockGain = 200;
    ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);
    // The save writes the whole number anew, so the noise above the low byte is gone: 0x1234FFFE
    // has become 0xFE.
    EXPECT_EQ(registry.Dword(kKey0, "RedFlashCorrection"), 0xFEu);
    EXPECT_EQ(registry.Dword(kKey0, "BlueFlashCorrection"), 206u);
    EXPECT_EQ(registry.Dword(kKey0, "Red Lock Gain"), 0x90u);
    EXPECT_EQ(registry.Dword(kKey0, "Blue Lock Gain"), 200u);
    EXPECT_EQ(registry.Dword(kKey0, "Lock Iris"), 1u);
}

// --- the save ---

TEST(SettingsSave, WritesFortySevenValuesInTheirOrderUnderTheirSavedNames) {
    MemoryRegistry registry;
    // The record comes from the helper and not from a load, so the call log holds the save alone.
    // The changed members have values that differ from their defaults, which shows that each of
    // them reaches its own name.
    SettingsRecord record = FreshRecord(1);
    record.m_ZoomPosition = 340;
    record.m_Top = 12;
    record.m_Left = -3;
    record.m_FlashDelay = 650;
    record.m_PanReverse = 1;
    record.m_RedLiveCorrection = -1;
    record.m_Path = "/srv/ausweis/";
    ASSERT_EQ(SaveSettingsRecord(registry, 1, record), RegStatus::Ok);

    // The order is not that of the load. Some names differ as well: m_PanReverse is loaded but
    // "Pan Reverse" is saved, and "FlashDelay" is saved beside the loaded "DefaultFlashDelay".
    // Left shows a 32-bit member, -3 as 4294967293, and RedLiveCorrection an 8-bit one, -1 as 255.
    const std::vector<std::string> expected = {
        "Zoom Position=dword:340",
        "CropWidth=dword:468",
        "CropHeight=dword:624",
        "AutoFocus=dword:1",
        "FlashIrisLevel=dword:17",
        "Top=dword:12",
        "Left=dword:4294967293",
        "FlashDelay=dword:650",
        "PreviewCapture=dword:1",
        "FlashCapture=dword:0",
        "Sharpness=dword:2",
        "RedPreviewOffset=dword:0",
        "RedFlashOffset=dword:0",
        "BluePreviewOffset=dword:0",
        "BlueFlashOffset=dword:0",
        "ChromaLevel=dword:72",
        "FlashChromaLevel=dword:80",
        "Brightness=dword:124",
        "Contrast=dword:64",
        "Aperature=dword:3",
        "PTZSpeed=dword:1",
        "CompressionLevel=dword:75",
        "CropSelect=dword:0",
        "PassWord=\"" + Sz("None") + "\"",
        "LiveCapture=dword:1",
        "AutoPositionEnabled=dword:0",
        "Pan Reverse=dword:1",
        "Tilt Reverse=dword:0",
        "XCenterOffset=dword:0",
        "YCenterOffset=dword:0",
        "Lock Zoom=dword:0",
        "Lock Iris=dword:0",
        "RotationAngle=dword:1",
        "Auto White=dword:0",
        "Red Lock Gain=dword:0",
        "Blue Lock Gain=dword:0",
        "DefaultRedPreviewOffset=dword:0",
        "Flash Color Correction=dword:1",
        "RedFlashCorrection=dword:0",
        "BlueFlashCorrection=dword:0",
        "RedLiveCorrection=dword:255",
        "BlueLiveCorrection=dword:0",
        "ColorCorrectionLock=dword:0",
        "Capture Type=dword:0",
        "Compression Factor=dword:10",
        "Path=\"" + Sz("/srv/ausweis/") + "\"",
        "Save File Type=dword:0",
    };
    // Compares order and count as well as content, so an additional write fails just as a missing
    // one does.
    EXPECT_THAT(Writes(registry), ElementsAreArray(expected));

    // One key opened, written, closed: nothing else.
    const auto& calls = registry.Calls();
    // 47 writes between one CreateKey and one CloseKey. The key is not read back and not opened a
    // second time.
    ASSERT_EQ(calls.size(), 47u + 2u);
    EXPECT_EQ(calls.front().op, Op::CreateKey);
    EXPECT_EQ(calls.front().key, kKey1);
    EXPECT_EQ(calls.back().op, Op::CloseKey);
}

// Loads first, so the names the load creates are in place, then saves changed members. Where the
// two sides use different names, both values exist side by side and the next load sees its own,
// untouched one: "Pan Reverse" holds 1 while "m_PanReverse" stays 0.
TEST(SettingsSave, KeepsTheReadOnlyNamesBesideTheSavedOnes) {
    MemoryRegistry registry;
    SettingsRecord record;
    Load(registry, 0, record);
    record.m_Brightness = 140;
    record.m_PanReverse = 1;
    record.m_TiltReverse = 1;
    record.m_DefaultBluePreviewOffset = 9;  // read only: lost at the next start
    record.m_JPGFileName = "/elsewhere.jpg";
    ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);

    EXPECT_EQ(registry.Dword(kKey0, "Brightness"), 140u);
    EXPECT_EQ(registry.Dword(kKey0, "Pan Reverse"), 1u);
    EXPECT_EQ(registry.Dword(kKey0, "Tilt Reverse"), 1u);
    EXPECT_EQ(registry.Dword(kKey0, "m_PanReverse"), 0u);
    EXPECT_EQ(registry.Dword(kKey0, "m_TiltReverse"), 0u);
    // m_FlashDelay has a saved name that the load does not fill, so a freshly loaded record writes
    // 0. The 500 under "DefaultFlashDelay" is a separate value.
    EXPECT_EQ(registry.Dword(kKey0, "FlashDelay"), 0u);
    EXPECT_EQ(registry.Dword(kKey0, "DefaultFlashDelay"), 500u);

    // The next start: Brightness comes back as 140, since its name is the same on both sides,
    // while the others are back at what the first load created.
    SettingsRecord again;
    Load(registry, 0, again);
    EXPECT_EQ(again.m_Brightness, 140);
    EXPECT_EQ(again.m_PanReverse, 0);
    EXPECT_EQ(again.m_TiltReverse, 0);
    EXPECT_EQ(again.m_DefaultBluePreviewOffset, 0);
    EXPECT_EQ(again.m_JPGFileName, "/home/op/Pictures/Vistaro.JPG");
}

// The second half of a correction. The load keeps 7 and -5 in the registry; the save then writes
// what the members hold, 1 and 2, so the unusable values do not outlive it.
TEST(SettingsSave, StoresTheCorrectedValues) {
    MemoryRegistry registry;
    registry.PutDword(kKey0, "LiveCapture", 7);
    registry.PutDword(kKey0, "Top", Neg(-5));
    SettingsRecord record;
    Load(registry, 0, record);
    ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);
    EXPECT_EQ(registry.Dword(kKey0, "LiveCapture"), 1u);
    EXPECT_EQ(registry.Dword(kKey0, "Top"), 2u);
}

// --- the password at rest ---

TEST(SettingsPassword, NoPasswordStaysAsItWasWritten) {
    // Both texts mean that there is no password, and then any input passes the check, even an
    // empty one. The save must not turn one form into the other: an empty text stays empty.
    for (const char* none : {"None", ""}) {
        MemoryRegistry registry;
        registry.PutString(kKey0, "PassWord", none);
        SettingsRecord record;
        Load(registry, 0, record);
        EXPECT_EQ(record.m_PassWord, none);
        EXPECT_FALSE(record.HasPassword());
        EXPECT_TRUE(record.CheckPassword(""));
        EXPECT_TRUE(record.CheckPassword("anything"));
        ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);
        EXPECT_EQ(registry.String(kKey0, "PassWord"), none);
    }
}

TEST(SettingsPassword, A254CharacterPasswordIsStoredAsItsHashAndSurvivesLoadAndSave) {
    std::string typed;
    // Cycles through the printable ASCII characters from '!' to 'z', with a period of 90, so the
    // password is long without being one repeated letter.
    for (int i = 0; i < 254; ++i) typed += static_cast<char>('!' + i % 90);
    MemoryRegistry registry;
    SettingsRecord record = FreshRecord(0);
    ASSERT_TRUE(record.SetPassword(typed));
    ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);

    const std::optional<std::string> stored = registry.String(kKey0, "PassWord");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(IsPasswordHash(*stored));
    // A piece of the typed text in the stored one would mean that the password had been kept
    // readable.
    EXPECT_EQ(stored->find(typed.substr(0, 16)), std::string::npos);
    // The hash has to fit the 254 bytes the load accepts for a text. A longer one would be
    // unusable at the next start and be replaced by "None", which opens the pages to everybody.
    EXPECT_LE(stored->size(), 254u);

    SettingsRecord loaded;
    Load(registry, 0, loaded);
    EXPECT_EQ(loaded.m_PassWord, *stored);
    EXPECT_TRUE(loaded.HasPassword());
    EXPECT_TRUE(loaded.CheckPassword(typed));
    // One character less and one more must both fail, which shows that the full length goes into
    // the hash and that nothing is cut off at the end.
    EXPECT_FALSE(loaded.CheckPassword(typed.substr(0, 253)));
    EXPECT_FALSE(loaded.CheckPassword(typed + "x"));

    // Saving again keeps the very hash: no fresh salt for an unchanged password.
    ASSERT_EQ(SaveSettingsRecord(registry, 0, loaded), RegStatus::Ok);
    EXPECT_EQ(registry.String(kKey0, "PassWord"), stored);
}

// A stored text that is neither a hash nor one of the two forms of no password is taken as a clear
// password and hashed in memory. The comparison is exact in case, so "None" does not open a
// station whose password is "none".
TEST(SettingsPassword, AClearPasswordIsHashedAtLoadAndWrittenAsTheHashAtSave) {
    MemoryRegistry registry;
    registry.PutString(kKey0, "PassWord", "none");  // not "None": a password like any other
    SettingsRecord record;
    Load(registry, 0, record);

    EXPECT_TRUE(IsPasswordHash(record.m_PassWord));
    EXPECT_TRUE(record.CheckPassword("none"));
    EXPECT_FALSE(record.CheckPassword("None"));
    EXPECT_FALSE(record.CheckPassword(""));
    // Memory only, until the save.
    EXPECT_EQ(registry.String(kKey0, "PassWord"), "none");
    ASSERT_EQ(SaveSettingsRecord(registry, 0, record), RegStatus::Ok);
    EXPECT_EQ(registry.String(kKey0, "PassWord"), record.m_PassWord);
}

// passwordInRegistry carries what the registry holds from the load to the save, so the save can
// leave an unchanged PassWord unwritten. Without that argument the save writes it along with the
// rest, as the order test shows.
TEST(SettingsPassword, TheLoadSaysWhatTheRegistryHoldsAndTheSaveLeavesThatAlone) {
    struct Case {
        std::optional<std::string> stored;      // before the load; nothing: missing
        std::optional<std::string> inRegistry;  // as the load reports it
        bool keyOpens = true;
    };
    const Case cases[] = {
        {"None", "None"},
        {"", ""},
        {"none", "none"},        // the clear text as read, before it is hashed
        {std::nullopt, "None"},  // missing: the default the load wrote back
        {"None", std::nullopt, false},
    };
    for (const Case& c : cases) {
        MemoryRegistry registry;
        if (c.stored) registry.PutString(kKey0, "PassWord", *c.stored);
        // The failure is switched on for the load alone and lifted before the save, which models a
        // registry that becomes reachable in between.
        registry.FailCreateKey(!c.keyOpens);
        SettingsRecord record;
        const SettingsLoadReport report = Load(registry, 0, record);
        EXPECT_EQ(report.passwordInRegistry, c.inRegistry) << c.stored.value_or("(missing)");
        registry.FailCreateKey(false);
        // A load that finds the password missing writes "None" itself. Clearing the log keeps that
        // write from being taken for one by the save.
        registry.ClearCalls();

        ASSERT_EQ(SaveSettingsRecord(registry, 0, record, report.passwordInRegistry),
                  RegStatus::Ok);
        // Traced for "none": the report holds the clear text, the record its hash, so the two
        // differ and the save writes. For a missing value both are "None" and nothing is written.
        // With the key closed at the load there is nothing to compare with, so the save writes
        // even though the registry already holds "None".
        bool written = false;
        for (const auto& call : registry.Calls())
            written |= call.op == MemoryRegistry::Op::SetValue && call.name == "PassWord";
        // Written only where the station's value is not the registry's: a hashed clear text,
        // or a key that did not open at the load.
        const bool changed =
            !report.passwordInRegistry || *report.passwordInRegistry != record.m_PassWord;
        EXPECT_EQ(written, changed) << c.stored.value_or("(missing)");
        // Written or skipped, the registry must end up with the record's password.
        EXPECT_EQ(registry.String(kKey0, "PassWord"), record.m_PassWord);
    }
}

// Setting a password makes the check case-sensitive, and the same "kelda" that failed before
// passes once it is cleared. Clearing stores "None" rather than an empty text.
TEST(SettingsPassword, ClearingOpensThePagesAgain) {
    SettingsRecord record;
    ASSERT_TRUE(record.SetPassword("Kelda"));
    EXPECT_FALSE(record.CheckPassword("kelda"));
    record.ClearPassword();
    EXPECT_EQ(record.m_PassWord, "None");
    EXPECT_TRUE(record.CheckPassword("kelda"));
}

// --- the real hive file underneath (the POSIX adapter) ---

#ifndef _WIN32
TEST(SettingsHiveFile, RoundTripsThroughTheFile) {
    test::TempDir dir("vistaro-settings");
    // Stops here on an empty path, because the hive would otherwise be placed at
    // "/vistaro/registry.reg" in the root of the machine.
    ASSERT_FALSE(dir.path().empty());
    // The "vistaro" folder is not created by the test, so the adapter has to make it when it first
    // writes the file.
    const std::string hive = dir.path() + "/vistaro/registry.reg";

    // Declared outside the block because it is compared with the reloaded record after the first
    // adapter is gone.
    SettingsRecord saved;
    {
        // The block ends the adapter's life before the file is read, so the checks below see what
        // reached the disk and not what was still held in memory.
        HiveFileRegistry registry(hive);
        const SettingsLoadReport report =
            LoadSettingsRecord(registry, 1, kPictures, saved, SettingsLoadHooks{});
        EXPECT_TRUE(report.defaulted.all());
        saved.m_Brightness = 150;
        saved.m_RedFlashCorrection = -7;
        // Quotes and a closing backslash are the characters that need escaping in the hive's text
        // form; a mistake there would cut the value short or swallow what follows.
        saved.m_Path = "/srv/Ausweis \"neu\"\\";
        // The angle and the size have to suit each other: unrotated, 600 by 450 passes unchanged.
        // With the default angle of 1 the width would be corrected to 480 at the next load, and
        // the final comparison of the records would fail.
        saved.m_RotationAngle = 0;
        saved.m_CropWidth = 600;
        saved.m_CropHeight = 450;
        ASSERT_TRUE(saved.SetPassword("Zoë"));
        ASSERT_EQ(SaveSettingsRecord(registry, 1, saved), RegStatus::Ok);
    }

    // Binary mode gives the bytes as they are in the file, so the searches below match the raw
    // text.
    std::ifstream in(hive, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\VistaroC]"), std::string::npos);
    // Both names are in the file: the load created "m_PanReverse" and the save added "Pan
    // Reverse".
    EXPECT_NE(text.find("\"m_PanReverse\"=dword:00000000"), std::string::npos);
    EXPECT_NE(text.find("\"Pan Reverse\"=dword:00000000"), std::string::npos);
    // -7 in an 8-bit member is 256 - 7 = 249, or f9, with zeros above it as in the memory
    // registry.
    EXPECT_NE(text.find("\"RedFlashCorrection\"=dword:000000f9"), std::string::npos);
    EXPECT_EQ(text.find("Zoë"), std::string::npos);

    // A second adapter on the same path has nothing but the file to go by, as after a restart of
    // the station.
    HiveFileRegistry reopened(hive);
    SettingsRecord loaded;
    const SettingsLoadReport report =
        LoadSettingsRecord(reopened, 1, kPictures, loaded, SettingsLoadHooks{});
    EXPECT_TRUE(report.defaulted.none());
    // The first load created the complete set, so this one has nothing to write back and leaves
    // the hive without pending changes.
    EXPECT_EQ(reopened.pending_changes(), 0u);
    // Covers the password as well: its stored hash is recognised and taken over as it is. Hashing
    // it again would change the text and also make the check below fail.
    EXPECT_EQ(loaded, saved);
    EXPECT_TRUE(loaded.CheckPassword("Zoë"));
}
#endif  // _WIN32

}  // namespace
}  // namespace vistaro
