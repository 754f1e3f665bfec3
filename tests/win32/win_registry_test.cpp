// The registry adapter on the real registry, as the system itself sees what it wrote: text as
// UTF-16 with its NUL, numbers as four-byte REG_DWORDs; the settings load and save on it; and
// the walks and deletions the settings tool needs. (The port's contract runs on it with the
// other implementations in platform/registry_port_test.cpp.) Each test works in a scratch key.
#include "platform/win32/win_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "settings/registry_hive.h"
#include "settings/settings_store.h"
#include "settings/settings_test_util.h"
#include "support/scratch_registry_key.h"

namespace vistaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A value as the system reads it, under the scratch key.
struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    Bytes data;
};

RawValue ReadRaw(const std::string& keyPath, const std::wstring& name) {
    RawValue raw;
    HKEY key = nullptr;
    raw.result = ::RegOpenKeyExW(HKEY_CURRENT_USER, Widen(keyPath).c_str(), 0, KEY_READ, &key);
    if (raw.result != ERROR_SUCCESS) return raw;
    DWORD size = 0;
    raw.result = ::RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size);
    raw.data.resize(size);
    if (raw.result == ERROR_SUCCESS && size > 0) {
        raw.result =
            ::RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.data.data(), &size);
    }
    ::RegCloseKey(key);
    return raw;
}

DWORD ValueCount(const std::string& keyPath) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Widen(keyPath).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD values = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    return values;
}

// The bytes of a wide text with its NUL, as REG_SZ holds it.
Bytes WideBytes(const std::wstring& text) {
    Bytes bytes((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

class FreshKeyOnTheRealRegistry : public testing::TestWithParam<int> {};

TEST_P(FreshKeyOnTheRealRegistry, GetsTheDefaultsAsTextsAndNumbersAndReadsThemBack) {
    const auto type = static_cast<std::uint8_t>(GetParam());
    const test::ScratchRegistryKey scratch;
    const std::string key = scratch.path() + "\\" + std::string(SettingsKeyPath(type));
    WinRegistry registry(HKEY_CURRENT_USER, scratch.path());

    // On Windows nothing is translated: the defaults name C:\ itself.
    SettingsRecord expected = test::FreshRecord(type);
    expected.m_JPGFileName = type == 0 ? "C:\\Vistaro.JPG" : "C:\\Tarrow USB.JPG";
    expected.m_Path = "C:\\";

    SettingsRecord record;
    const SettingsLoadReport first = LoadSettingsRecord(registry, type, "C:\\", record);
    EXPECT_TRUE(first.keyOpened);
    EXPECT_TRUE(first.defaulted.all());
    EXPECT_EQ(record, expected);

    // What the system holds: 59 values, the texts as REG_SZ in UTF-16 with the NUL, every
    // number as a four-byte REG_DWORD.
    EXPECT_EQ(ValueCount(key), 59u);
    for (const SettingSpec& spec : LoadedSettings()) {
        SCOPED_TRACE(std::string(spec.name));
        const RawValue raw = ReadRaw(key, Widen(spec.name));
        ASSERT_EQ(raw.result, ERROR_SUCCESS);
        if (spec.kind == SettingKind::Text) {
            EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
        } else {
            EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
            EXPECT_EQ(raw.data.size(), 4u);
        }
    }
    EXPECT_EQ(ReadRaw(key, L"JPG File Name").data,
              WideBytes(type == 0 ? L"C:\\Vistaro.JPG" : L"C:\\Tarrow USB.JPG"));
    EXPECT_EQ(ReadRaw(key, L"PassWord").data, WideBytes(L"None"));
    EXPECT_EQ(ReadRaw(key, L"CropWidth").data, (type == 0 ? Bytes{0xdc, 1, 0, 0}     // 476
                                                          : Bytes{0xd4, 1, 0, 0}));  // 468

    // A save and a new session's load read back the same record and default nothing.
    record.m_Brightness = 150;
    ASSERT_EQ(SaveSettingsRecord(registry, type, record, first.passwordInRegistry), RegStatus::Ok);
    WinRegistry again(HKEY_CURRENT_USER, scratch.path());
    SettingsRecord second;
    const SettingsLoadReport report = LoadSettingsRecord(again, type, "C:\\", second);
    EXPECT_TRUE(report.defaulted.none());
    EXPECT_EQ(second.m_Brightness, 150);
    EXPECT_EQ(ReadRaw(key, L"Brightness").data, (Bytes{150, 0, 0, 0}));
    // Saved under its own name beside the one the load reads.
    EXPECT_EQ(ReadRaw(key, L"Pan Reverse").type, static_cast<DWORD>(REG_DWORD));
}

INSTANTIATE_TEST_SUITE_P(CameraTypes, FreshKeyOnTheRealRegistry, testing::Values(0, 1));

TEST(WinRegistry, TextIsUtf16InTheRegistryAndUtf8AtThePort) {
    const test::ScratchRegistryKey scratch;
    const std::string key = scratch.path() + "\\Software\\Vistaro";
    WinRegistry registry(HKEY_CURRENT_USER, scratch.path());
    ScopedRegKey open(registry, "Software\\Vistaro");
    ASSERT_EQ(open.status(), RegStatus::Ok);

    const std::string folder =
        "D:\\\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe \xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0"
        "\\\xe5\x86\x99\xe7\x9c\x9f";  // D:\Фото Анна\写真
    ASSERT_EQ(registry.SetString(open.get(), "Path", folder), RegStatus::Ok);
    EXPECT_EQ(ReadRaw(key, L"Path").data, WideBytes(L"D:\\\u0424\u043e\u0442\u043e "
                                                    L"\u0410\u043d\u043d\u0430\\\u5199\u771f"));

    // Written by another program in UTF-16: the port's size is that of the UTF-8 form.
    HKEY raw = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, KEY_SET_VALUE, &raw),
              ERROR_SUCCESS);
    const Bytes zoe = WideBytes(L"Zo\u00eb");
    ASSERT_EQ(
        ::RegSetValueExW(raw, L"Operator", 0, REG_SZ, zoe.data(), static_cast<DWORD>(zoe.size())),
        ERROR_SUCCESS);
    ::RegCloseKey(raw);
    RegValueInfo info = registry.QueryValue(open.get(), "Operator", {});
    EXPECT_EQ(info.status, RegStatus::MoreData);
    EXPECT_EQ(info.size, 5u);  // "Zo", two bytes for the ë, the NUL
    std::uint8_t buffer[5] = {};
    info = registry.QueryValue(open.get(), "Operator", buffer);
    EXPECT_EQ(info.status, RegStatus::Ok);
    EXPECT_EQ(std::string(buffer, buffer + 5), std::string("Zo\xc3\xab\0", 5));
}

TEST(WinRegistry, WalksDeletesAndOpensWithoutCreating) {
    const test::ScratchRegistryKey scratch;
    WinRegistry registry(HKEY_CURRENT_USER, scratch.path());

    RegKey key = kNoRegKey;
    EXPECT_EQ(registry.OpenKey("Software\\Vistaro", key), RegStatus::NotFound);
    EXPECT_EQ(key, kNoRegKey);
    Hive nothing;
    EXPECT_EQ(registry.ReadTree("Software\\Vistaro", nothing), RegStatus::Ok);
    EXPECT_TRUE(nothing.Keys().empty());
    EXPECT_EQ(ReadRaw(scratch.path() + "\\Software", L"").result, ERROR_FILE_NOT_FOUND);

    {
        ScopedRegKey top(registry, "Software\\Vistaro");
        ASSERT_EQ(registry.SetDword(top.get(), "Brightness", 150), RegStatus::Ok);
        ASSERT_EQ(registry.SetString(top.get(), "PassWord", "None"), RegStatus::Ok);
        ScopedRegKey sub(registry, "Software\\Vistaro\\Sub\\Deeper");
        ASSERT_EQ(registry.SetString(sub.get(), "", "default"), RegStatus::Ok);
    }

    Hive hive;
    ASSERT_EQ(registry.ReadTree("Software\\Vistaro", hive), RegStatus::Ok);
    const HiveKey* top = hive.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->FindValue("Brightness"), nullptr);
    EXPECT_EQ(top->FindValue("Brightness")->type, RegType::Dword);
    EXPECT_EQ(top->FindValue("Brightness")->data, (Bytes{150, 0, 0, 0}));
    ASSERT_NE(top->FindValue("PassWord"), nullptr);
    EXPECT_EQ(top->FindValue("PassWord")->data, (Bytes{'N', 'o', 'n', 'e', 0}));
    EXPECT_NE(hive.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro\\Sub"), nullptr);
    const HiveKey* deeper = hive.FindKey("HKEY_CURRENT_USER\\Software\\Vistaro\\Sub\\Deeper");
    ASSERT_NE(deeper, nullptr);
    ASSERT_NE(deeper->FindValue(""), nullptr);
    EXPECT_EQ(deeper->FindValue("")->data, (Bytes{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));

    ASSERT_EQ(registry.OpenKey("software\\vistaro", key), RegStatus::Ok);
    EXPECT_EQ(registry.DeleteValue(key, "brightness"), RegStatus::Ok);
    EXPECT_EQ(registry.DeleteValue(key, "Brightness"), RegStatus::Ok);  // absent: as good
    EXPECT_EQ(registry.QueryValue(key, "Brightness", {}).status, RegStatus::NotFound);
    EXPECT_EQ(registry.CloseKey(key), RegStatus::Ok);

    EXPECT_EQ(registry.DeleteKey("Software\\Vistaro\\Sub"), RegStatus::Ok);
    EXPECT_EQ(registry.DeleteKey("Software\\Vistaro\\Sub"), RegStatus::Ok);
    EXPECT_EQ(registry.DeleteKey("Software\\\\Vistaro"), RegStatus::InvalidArgument);
    Hive after;
    ASSERT_EQ(registry.ReadTree("Software\\Vistaro", after), RegStatus::Ok);
    ASSERT_EQ(after.Keys().size(), 1u);
    EXPECT_NE(after.Keys()[0].FindValue("PassWord"), nullptr);
}

}  // namespace
}  // namespace vistaro
