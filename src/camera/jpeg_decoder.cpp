// Placeholder until the decoder lands: refuses every frame.
#include "camera/jpeg_decoder.h"

namespace vistaro {

struct JpegDecoder {
    int outputType = 0;
};

void JpegDecoderDeleter::operator()(JpegDecoder* decoder) const { delete decoder; }

int JpegDecCreate(JpegDecHandle& handle, int outputType) {
    handle.reset(new JpegDecoder{outputType});
    if (outputType < 1 || outputType > 4) {
        handle.reset();
        return 2;
    }
    return 0;
}

int JpegDecDestroy(JpegDecHandle& handle) {
    if (!handle) return 1;
    handle.reset();
    return 0;
}

int JpegDecReadHeaders(JpegDecoder*, const std::uint8_t*, std::uint32_t, std::uint32_t*,
                       std::uint32_t*) {
    return 1;
}

int JpegDecDecode(JpegDecoder*, std::uint8_t*, std::size_t) { return 1; }

std::size_t JpegDecOutputBytes(const JpegDecoder*) { return 0; }

}  // namespace vistaro
