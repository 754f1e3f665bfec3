/*
 * Moves whole files between disk and memory and wraps bottom-up BGR pixels as PPM or BMP bytes.
 * Writing goes through a temporary file in the target's own folder, renamed over the target once
 * complete; Windows uses the platform's file helpers for this, other systems the POSIX calls. The
 * two picture functions only build bytes in memory, which can then be handed to the writer.
 */
#include "frame_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <system_error>

#include "imaging/imaging.h"
#include "platform/files.h"

namespace vistaro::frametool {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    // The name as UTF-8 text: wide at the system on Windows, so any script's folder opens.
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "read error";
        return false;
    }
    return true;
}

#ifdef _WIN32

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string& error) {
    // A new file of a name no one holds, beside the target, written and flushed whole, then
    // moved over the target in one step: readers see the old file or the complete new one.
    const std::filesystem::path target = PathFromUtf8(path);
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "a.bmp" has an empty parent path; "." stands for the current folder in
    // the temporary name and in the message below.
    if (folder.empty()) folder = ".";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temp =
            folder / PathFromUtf8("." + PathText(target.filename()) + "." +
                                  std::to_string(random() % 1000000));
        // Only a name already taken leads to another attempt: `continue` inside the switch goes on
        // with the for loop. Any other outcome returns.
        switch (WriteNewFile(temp, std::span<const std::uint8_t>(data), error)) {
            case NewFile::Exists: continue;  // another name
            case NewFile::Failed: {
                std::error_code ignored;  // what is left of it goes; the failure is the news
                std::filesystem::remove(temp, ignored);
                return false;
            }
            case NewFile::Written:
                if (MoveIntoPlace(temp, target, error)) return true;
                std::error_code ignored;
                std::filesystem::remove(temp, ignored);
                return false;
        }
    }
    error = "cannot create a file in " + PathText(folder) + ": every name tried is taken";
    return false;
}

#else

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string& error) {
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder, so "/a.ppm" gives "/" and not an empty name. "out/a.ppm"
    // gives the temporary "out/.a.ppm.XXXXXX"; without a slash, "." serves the error message only.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    // mkstemp replaces the X's inside `temp` itself, so from here on the string holds the real
    // name to rename or unlink.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a file in ") + folder + ": " + std::strerror(errno);
        return false;
    }
    // The message is built first, because close and unlink may change errno.
    auto fail = [&](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < data.size()) {
        // One write may take fewer bytes than asked, so the loop goes on from `done`; a call
        // interrupted by a signal before writing anything is simply repeated.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write failed");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner only; this opens it to other readers,
    // whatever the umask.
    if (::fchmod(fd, 0644) != 0) return fail("cannot set permissions");
    // Flushed before the rename, so that the target's name does not come to stand for data that
    // has not reached the disk.
    if (::fsync(fd) != 0) return fail("flush failed");
    // Handled apart from `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        error = std::string("close failed: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename into place: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

#endif

// `bgr` must hold width * height * 3 bytes with no padding between rows: a row of 2 pixels takes 6
// bytes, not the 8 a DIB would use.
std::vector<std::uint8_t> PpmFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height) {
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + bgr.size());
    const std::size_t stride = std::size_t{width} * 3;
    // PPM is top-down RGB: the last BGR row is the picture's first line.
    for (std::uint32_t y = 0; y < height; ++y) {
        // With width 2 and height 3, y = 0 starts at byte 12, the last row, and y = 2 at byte 0.
        const std::uint8_t* row = bgr.data() + (height - 1 - y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
    }
    return out;
}

std::vector<std::uint8_t> BmpFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height) {
    // The station's own BMP writer takes its picture top-down; 2835 pixels per metre is 72 dpi.
    ImgBitmap picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.xPixelsPerMeter = picture.yPixelsPerMeter = 2835;
    // Source and destination both step by RowBytes() in the loop below, so the rows of `bgr` must
    // have exactly that length. Each row is copied whole, its bytes still in BGR order; only the
    // order of the rows is reversed.
    picture.pixels.resize(picture.RowBytes() * height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(bgr.data() + (height - 1 - y) * picture.RowBytes(), picture.RowBytes(),
                    picture.Row(static_cast<int>(y)));
    return ImgEncodeBmp(picture);
}

}  // namespace vistaro::frametool
