// A video device's controls through the V4L2 ioctls on its node.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/live/live_source.h"

namespace vistaro::sim {
namespace {

// The V4L2 control behind each of the head's, in the order of CameraControl.
constexpr std::array<std::uint32_t, kCameraControlCount> kV4l2Ids{
    V4L2_CID_ZOOM_ABSOLUTE, V4L2_CID_FOCUS_AUTO, V4L2_CID_AUTO_WHITE_BALANCE,
    V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE};
static_assert(kV4l2Ids.size() == kCameraControlCount);
static_assert(kExposureManual == V4L2_EXPOSURE_MANUAL);
static_assert(kExposureAperturePriority == V4L2_EXPOSURE_APERTURE_PRIORITY);

// The device node's descriptor, closed with its owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        // Nothing was written through it that a failed close could lose.
        if (fd_ >= 0) static_cast<void>(::close(fd_));
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// An ioctl that a signal interrupted is asked again.
int Ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

class V4l2Controls final : public CameraControls {
public:
    explicit V4l2Controls(int fd) : fd_(fd) {}

    std::optional<CameraControlRange> Query(CameraControl control) override {
        v4l2_queryctrl query{};
        query.id = kV4l2Ids[static_cast<std::size_t>(control)];
        if (Ioctl(fd_.get(), VIDIOC_QUERYCTRL, &query) != 0) return std::nullopt;
        if ((query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) != 0)
            return std::nullopt;
        return CameraControlRange{query.minimum, query.maximum, query.step, query.default_value};
    }

    std::optional<std::int32_t> Get(CameraControl control) override {
        v4l2_control value{};
        value.id = kV4l2Ids[static_cast<std::size_t>(control)];
        if (Ioctl(fd_.get(), VIDIOC_G_CTRL, &value) != 0) return std::nullopt;
        return value.value;
    }

    bool Set(CameraControl control, std::int32_t value) override {
        v4l2_control request{};
        request.id = kV4l2Ids[static_cast<std::size_t>(control)];
        request.value = value;
        return Ioctl(fd_.get(), VIDIOC_S_CTRL, &request) == 0;
    }

private:
    FileDescriptor fd_;
};

}  // namespace

std::unique_ptr<CameraControls> OpenV4l2Controls(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<V4l2Controls>(fd);
}

}  // namespace vistaro::sim
