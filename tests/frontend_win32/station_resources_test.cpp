// What the built programs carry for Windows itself to read: the station's icon, its manifest
// as the loader applies it, and every program's version resource, as Explorer shows them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "version.h"

namespace vistaro {
namespace {

namespace fs = std::filesystem;

// Resource types by number (RT_ICON, RT_GROUP_ICON): the headers name them in the ANSI form.
constexpr int kIconImage = 3;
constexpr int kIconGroup = 14;

fs::path BuildFolder() {
    const char* dir = std::getenv("VISTARO_BINARY_DIR");
    const std::string text = dir != nullptr && *dir != '\0' ? dir : VISTARO_BINARY_DIR;
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A program's file loaded for its resources only, freed when the object goes.
class ResourceFile {
public:
    explicit ResourceFile(const fs::path& file)
        : module_(::LoadLibraryExW(file.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ResourceFile() {
        if (module_ != nullptr) ::FreeLibrary(module_);
    }
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    bool ok() const { return module_ != nullptr; }
    // The bytes of resource `id` of the numbered `type`; nothing when it is not there.
    std::optional<std::vector<std::uint8_t>> Bytes(int type, int id) const {
        HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
        HGLOBAL loaded = found != nullptr ? ::LoadResource(module_, found) : nullptr;
        const auto* begin = static_cast<const std::uint8_t*>(::LockResource(loaded));
        if (begin == nullptr) return std::nullopt;
        return std::vector<std::uint8_t>(begin, begin + ::SizeofResource(module_, found));
    }

private:
    HMODULE module_;
};

// The text of a version resource's string for US English, Unicode; nothing when it is absent.
std::optional<std::string> VersionString(const std::vector<std::uint8_t>& info,
                                         const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return std::nullopt;
    return Narrow(static_cast<const wchar_t*>(value));
}

TEST(StationResources, TheIconHoldsEverySizeWindowsAsksFor) {
    const ResourceFile station(BuildFolder() / "vistaro.exe");
    ASSERT_TRUE(station.ok()) << SystemErrorText(::GetLastError());
    // The icon group as the resource compiler stores it: three WORDs (reserved, type 1, count),
    // then 14 bytes per image: width, height (0 for 256), colours, reserved, planes, bits per
    // pixel, bytes, the image's own resource number.
    const std::optional<std::vector<std::uint8_t>> group = station.Bytes(kIconGroup, 128);
    ASSERT_TRUE(group.has_value()) << "no icon group 128";
    ASSERT_GE(group->size(), 6u);
    const std::uint16_t count = (*group)[4] | ((*group)[5] << 8);
    ASSERT_EQ(group->size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group->data() + 6 + 14 * i;
        const int width = entry[0] == 0 ? 256 : entry[0];
        const int height = entry[1] == 0 ? 256 : entry[1];
        EXPECT_EQ(width, height);
        EXPECT_EQ(entry[6] | (entry[7] << 8), 32) << width << " pixels: bits per pixel";
        const int id = entry[12] | (entry[13] << 8);
        EXPECT_TRUE(station.Bytes(kIconImage, id).has_value())
            << width << " pixels: no image " << id;
        sizes.push_back(width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
}

TEST(StationResources, TheManifestGivesCommonControlsSixAndNoDpiAwareness) {
    const fs::path program = BuildFolder() / "vistaro.exe";
    // The activation context the loader makes from the program's manifest when it starts.
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    HANDLE context = ::CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE)
        << "no manifest: " << SystemErrorText(::GetLastError());

    const auto setting = [&](const wchar_t* space, const wchar_t* name) {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        if (!::QueryActCtxSettingsW(0, context, space, name, value, std::size(value), &written))
            return std::string("(none)");
        return Narrow(value);
    };
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              "unaware");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              "false");

    // In that context the common controls come from the side-by-side assembly of version 6.
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context, &cookie));
    HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    wchar_t path[MAX_PATH] = {};
    if (controls != nullptr) ::GetModuleFileNameW(controls, path, MAX_PATH);
    ::DeactivateActCtx(0, cookie);
    ::ReleaseActCtx(context);
    std::string where = Narrow(path);
    for (char& c : where) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(where.find("microsoft.windows.common-controls"), std::string::npos) << where;
    EXPECT_NE(where.find("_6.0."), std::string::npos) << where;
    if (controls != nullptr) ::FreeLibrary(controls);
}

TEST(StationResources, EveryProgramStatesTheProjectsVersionAndNoCompany) {
    struct Case {
        fs::path program;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {BuildFolder() / "vistaro.exe", "vistaro", "Vistaro capture station"},
        {BuildFolder() / "tools" / "vistaro-settings.exe", "vistaro-settings",
         "Vistaro settings tool"},
        {BuildFolder() / "tools" / "vistaro-frame.exe", "vistaro-frame",
         "Vistaro frame diagnostics"},
        {BuildFolder() / "tools" / "vistaro-host.exe", "vistaro-host", "Vistaro host tool"},
    };
    const std::string version(kVersion);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(c.program.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<std::uint8_t> info(size);
        ASSERT_TRUE(::GetFileVersionInfoW(c.program.c_str(), 0, size, info.data()));

        EXPECT_EQ(VersionString(info, L"ProductName"), "Vistaro");
        EXPECT_EQ(VersionString(info, L"FileDescription"), c.description);
        EXPECT_EQ(VersionString(info, L"FileVersion"), version);
        EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
        EXPECT_EQ(VersionString(info, L"OriginalFilename"), std::string(c.name) + ".exe");
        EXPECT_EQ(VersionString(info, L"LegalCopyright"), std::string(kLicenceLine));
        EXPECT_EQ(VersionString(info, L"CompanyName"), std::nullopt);

        // The numbers Explorer compares: major, minor, patch, 0.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(
            ::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(numbers, version + ".0");
    }
}

}  // namespace
}  // namespace vistaro
