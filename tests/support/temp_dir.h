// A private folder for one test, removed with everything in it when the test ends, and what
// tests read back from the files the station writes there.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ios>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vistaro::test {

// A path from UTF-8 text, as the station's own code makes them. On Windows std::filesystem
// reads a plain std::string in the ANSI code page, so "Müller Anna" would name another file.
inline std::filesystem::path U8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The other way round: a path as UTF-8 text.
inline std::string U8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TempDir {
public:
    // `prefix` names the folder in the system's temporary folder: prefix-XXXXXX.
    explicit TempDir(const std::string& prefix = "vistaro-test") {
#ifdef _WIN32
        // No mkdtemp: draw names until creating one succeeds (creation fails on a taken name).
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(random() % 1000000000u));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) path_ = U8Text(candidate);
        }
#else
        std::string pattern = std::filesystem::temp_directory_path() / (prefix + "-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(U8Path(path_), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The names in `folder` (UTF-8), sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(U8Path(folder)))
        names.push_back(U8Text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The first `n` bytes of the file at `path` (UTF-8): fewer when it is shorter, none when it
// cannot be read.
inline std::string Head(const std::string& path, std::size_t n) {
    std::ifstream in(U8Path(path), std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace vistaro::test
