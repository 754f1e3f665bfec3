#include "frame_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vistaro::frametool {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    std::ifstream in(path, std::ios::binary);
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

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string& error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a file in ") + folder + ": " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write failed");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0) return fail("cannot set permissions");
    if (::fsync(fd) != 0) return fail("flush failed");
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

std::vector<std::uint8_t> PpmFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height) {
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + bgr.size());
    const std::size_t stride = std::size_t{width} * 3;
    // PPM is top-down RGB: the last BGR row is the picture's first line.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bgr.data() + (height - 1 - y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
    }
    return out;
}

namespace {
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFFu);
    Put16(v, x >> 16);
}
}  // namespace

std::vector<std::uint8_t> BmpFromBottomUpBgr(const std::vector<std::uint8_t>& bgr,
                                             std::uint32_t width, std::uint32_t height) {
    // BITMAPFILEHEADER (14 bytes) + BITMAPINFOHEADER (40 bytes); rows bottom-up, BGR, each
    // padded to a multiple of 4 bytes: the link's picture as it is, plus padding.
    const std::size_t stride = std::size_t{width} * 3;
    const std::size_t padded = (stride + 3) & ~std::size_t{3};
    const std::size_t pixels = padded * height;
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(54 + pixels));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);  // positive: bottom-up
    Put16(out, 1);       // planes
    Put16(out, 24);      // bits per pixel
    Put32(out, 0);       // BI_RGB
    Put32(out, static_cast<std::uint32_t>(pixels));
    Put32(out, 2835);  // 72 dpi in pixels per metre
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bgr.data() + y * stride;
        out.insert(out.end(), row, row + stride);
        out.insert(out.end(), padded - stride, 0);
    }
    return out;
}

}  // namespace vistaro::frametool
